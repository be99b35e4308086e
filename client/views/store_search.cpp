#include "client/store/mail_store.h"

namespace tarnwick {

void MailStore::search(const QString& text) {
    static const Key id("id");
    static const Key liveQuery("query");
    static const Key back("back");
    query = text;
    const bool searchingEverywhere = liveFolder && liveFolder->text(id) == u"__SEARCH__";
    if (searchingEverywhere && text.trimmed() != liveFolder->text(liveQuery)) {
        chooseFolder(liveFolder->text(back, QStringLiteral("All inboxes")));
        return;
    }
    changed();
}

SearchQuery MailStore::searchQuery() const {
    if (query != _parsedQueryText) {
        _parsedQuery = SearchQuery::parse(query);
        _parsedQueryText = query;
    }
    return _parsedQuery;
}

} // namespace tarnwick
