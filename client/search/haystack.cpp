/*
 * Builds each message's searched text: the sender, the recipients joined with cc, the subject and
 * the start of the body, each normalised and separated by a newline in one buffer. The byte sizes
 * of the first three parts are kept so that the accessors can slice them out. HaystackSource views
 * a record directly, and HaystackSourceCopy copies the texts so that a worker can build from them.
 * A single haystack owns an exact-size copy of its text, ofAll packs many haystacks into one
 * shared block, and internal::haystack caches the result on the record.
 */
#include "client/search/haystack.h"

#include "client/search/normalize.h"

namespace tarnwick {
namespace {

struct MessageTexts {
    Key sender{"sender"};
    Key recipients{"recipients"};
    Key cc{"cc"};
    Key subject{"subject"};
    Key body{"body"};
    Key preview{"preview"};
};

const MessageTexts& texts() {
    static const MessageTexts keys;
    return keys;
}

// Cuts on a character boundary: a four-byte character counts as two units and is either kept whole
// or left out.
QByteArrayView bodyStart(QByteArrayView body) {
    return body.first(utf8PrefixOfUtf16Units(body, kSearchedBodyLength));
}

// A UTF-16 code unit takes at most three bytes of UTF-8, so a body no longer than this is cut
// by `Haystack::of` exactly as its copy would be.
constexpr qsizetype kLongestUncutBody = 3 * kSearchedBodyLength;

} // namespace

HaystackSource HaystackSource::of(const Record& message) {
    const MessageTexts& k = texts();
    // A record without a text body is searched by its preview instead.
    return {message.utf8(k.sender), message.utf8(k.recipients), message.utf8(k.cc),
            message.utf8(k.subject),
            message.isText(k.body) ? message.utf8(k.body) : message.utf8(k.preview)};
}

HaystackSourceCopy::HaystackSourceCopy(const Record& message) {
    const HaystackSource source = HaystackSource::of(message);
    m_sender = source.sender.toByteArray();
    m_recipients = source.recipients.toByteArray();
    m_cc = source.cc.toByteArray();
    m_subject = source.subject.toByteArray();
    // Cutting costs a pass over the text, so only the rare long body is cut here.
    m_body = (source.body.size() > kLongestUncutBody ? bodyStart(source.body) : source.body)
                 .toByteArray();
}

struct Haystack::Sizes {
    qsizetype from = 0, to = 0, subject = 0, all = 0;
};

Haystack::Sizes Haystack::appendTo(const HaystackSource& source, QByteArray& text) {
    const qsizetype start = text.size();
    Sizes sizes;
    appendNormalized(source.sender, text);
    sizes.from = text.size() - start;

    // Recipients and cc are normalised as one text joined by a space; when cc is empty,
    // appendNormalized trims the trailing space.
    QByteArray recipients = source.recipients.toByteArray();
    recipients.append(' ').append(source.cc);
    text.append('\n');
    appendNormalized(recipients, text);
    // Each size subtracts the earlier parts and the newlines before it. For example, sender "a"
    // and recipients "b c" give "a\nb c", so from is 1 and to is 5 − 1 − 1 = 3. Sizes, not
    // newlines, mark the parts, because a normalised text keeps any newlines inside it.
    sizes.to = text.size() - start - sizes.from - 1;

    text.append('\n');
    appendNormalized(source.subject, text);
    sizes.subject = text.size() - start - sizes.from - sizes.to - 2;

    text.append('\n');
    appendNormalized(bodyStart(source.body), text);
    sizes.all = text.size() - start;
    return sizes;
}

void Haystack::take(QByteArrayView text, const Sizes& sizes) {
    m_text = text;
    m_fromSize = quint32(sizes.from);
    m_toSize = quint32(sizes.to);
    m_subjectSize = quint32(sizes.subject);
}

std::shared_ptr<const Haystack> Haystack::of(const Record& message) {
    return of(HaystackSource::of(message));
}

std::shared_ptr<const Haystack> Haystack::of(const HaystackSource& source) {
    struct Owned {
        QByteArray text;
        Haystack haystack;
    };
    // Reused per thread so that each build does not grow a new buffer; its bytes are copied out
    // before returning, since the next call clears it.
    thread_local QByteArray work;
    work.clear();
    const Sizes sizes = appendTo(source, work);
    auto owned = std::make_shared<Owned>();
    owned->text = QByteArray(work.constData(), work.size()); // exact size, no slack
    // The view must point into owned->text and never into work; the aliasing pointer below keeps
    // that text alive as long as the haystack.
    owned->haystack.take(owned->text, sizes);
    return std::shared_ptr<const Haystack>(owned, &owned->haystack);
}

std::vector<std::shared_ptr<const Haystack>>
Haystack::ofAll(const std::vector<HaystackSource>& sources) {
    struct Block {
        QByteArray text;
        std::vector<Haystack> haystacks;
    };
    QByteArray work;
    std::vector<std::pair<qsizetype, Sizes>> placed;
    placed.reserve(sources.size());
    for (const HaystackSource& source : sources) {
        const qsizetype start = work.size();
        // Offsets are recorded rather than views, because work may reallocate as it grows.
        placed.emplace_back(start, appendTo(source, work));
    }
    auto block = std::make_shared<Block>();
    block->text = QByteArray(work.constData(), work.size()); // exact size, no slack
    block->haystacks.resize(sources.size());
    std::vector<std::shared_ptr<const Haystack>> made;
    made.reserve(sources.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const auto& [start, sizes] = placed[i];
        Haystack& haystack = block->haystacks[i];
        haystack.take(QByteArrayView(block->text).sliced(start, sizes.all), sizes);
        // Each pointer shares the whole block, which is freed only with the last haystack.
        made.emplace_back(block, &haystack);
    }
    return made;
}

std::shared_ptr<const Haystack> internal::haystack(const Record& message) {
    if (auto cached = message.derived<Haystack>())
        return cached;
    auto built = Haystack::of(message);
    message.setDerived(built);
    return built;
}

} // namespace tarnwick
