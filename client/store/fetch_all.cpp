/*
 * Downloads the whole message or draft archive from the service page by page and returns it as one
 * list. Each reply is parsed with simdjson. Its records are deduplicated by id and matched against
 * the records already held, and its "next_before" cursor is followed until it is null. Any status
 * other than 200, a malformed page, too many pages or a repeated cursor throws SyncFailed, so a
 * partial archive is never returned.
 */
#include "client/base/record_ids.h"
#include "client/base/record_parse.h"
#include "client/service/errors.h"
#include "client/store/held_records.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"

#include <QSet>

#include <simdjson.h>

namespace tarnwick {
namespace {

const Endpoint& archiveEndpoint(const QString& kind) {
    if (kind == u"messages")
        return endpoints::messagesPage;
    if (kind == u"drafts")
        return endpoints::draftsPage;
    throw SyncFailed(QStringLiteral("Unknown archive ") + kind);
}

// The cursor of the next page as text, or nullopt after the last page.
std::optional<QString> cursorText(simdjson::dom::element next) {
    // A null cursor ends the paging and a string is used as it is; any other JSON value, such as
    // the number 1234, is sent back as its minified text "1234".
    switch (next.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
        return std::nullopt;
    case simdjson::dom::element_type::STRING: {
        std::string_view text = next.get_string();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    default:
        return QString::fromStdString(simdjson::minify(next));
    }
}

struct Page {
    RecordList records;
    std::optional<QString> next;
};

Page readPage(simdjson::dom::parser& parser, const Reply& reply, const QString& kind,
              const QString& listKey) {
    const QString incomplete = QStringLiteral("Incomplete ") + kind + QStringLiteral(" archive");
    std::optional<QByteArray> utf8 = utf8Body(reply);
    if (!utf8)
        throw SyncFailed(incomplete);
    simdjson::dom::element root;
    simdjson::dom::object map;
    // The reply body has no padding, so passing true lets simdjson copy it into a padded buffer.
    if (parser.parse(utf8->constData(), size_t(utf8->size()), true).get(root) ||
        root.get_object().get(map))
        throw SyncFailed(incomplete);
    const QByteArray key = listKey.toUtf8();
    simdjson::dom::element list, next;
    // A missing "next_before" counts as damage, not as the last page; only an explicit null ends
    // the archive.
    if (map.at_key(std::string_view(key.constData(), size_t(key.size()))).get(list) ||
        !list.is_array() || map.at_key("next_before").get(next))
        throw SyncFailed(incomplete);
    try {
        // A row that fails to parse makes the whole page fail, with the same error as a malformed
        // page.
        return Page{rowsFromElement(list), cursorText(next)};
    } catch (const RowsError&) {
        throw SyncFailed(incomplete);
    }
}

} // namespace

QCoro::Task<RecordList> MailStore::fetchAll(QString kind, QString listKey) {
    const Endpoint& endpoint = archiveEndpoint(kind);
    // Each page's records are matched against what is held as the page arrives, so a sync of
    // unchanged mail never holds a second copy of it.
    const HeldRecords held(kind == u"messages" ? messages : drafts);
    // One parser is reused for every page, so its buffers are kept between pages.
    simdjson::dom::parser parser;
    RecordList result;
    IdSet seenIds;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    for (int page = 0;; ++page) {
        // The page limit caps the loop even when the cursors never repeat.
        if (page >= syncTuning.pageLimit)
            throw SyncFailed(kind + QStringLiteral(" archive exceeds sync limit"));
        Request request;
        if (cursor)
            request.query.addQueryItem(QStringLiteral("before"), *cursor);
        Reply reply = co_await call(endpoint, std::move(request));
        if (reply.status != 200)
            throw SyncFailed(QStringLiteral("Could not load the complete ") + kind +
                             QStringLiteral(" archive"));
        Page read = readPage(parser, reply, kind, listKey);
        for (Record& record : read.records)
            if (seenIds.insert(record))
                result.push_back(held.keepOrTake(std::move(record)));
        if (!read.next)
            co_return result;
        // A page without records, or a cursor met before, would never reach the end.
        if (read.records.empty() || seenCursors.contains(*read.next))
            throw SyncFailed(QStringLiteral("Incomplete ") + kind + QStringLiteral(" archive"));
        // For example, if pages return the cursors "a", "b" and then "a" again, the third page
        // throws.
        seenCursors.insert(*read.next);
        cursor = read.next;
    }
}

} // namespace tarnwick
