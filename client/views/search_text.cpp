#include "client/views/search_text.h"

#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

namespace tarnwick {

void search(MailStore& store, const QString& text) {
    static const Key liveQuery("query");
    static const Key back("back");
    store.query = text;
    if (isCombinedViewOpen(store, CombinedView::Search) &&
        text.trimmed() != store.liveFolder->text(liveQuery)) {
        chooseFolder(store, View::fromName(store.liveFolder->text(back, View().name())));
        return;
    }
    store.changed();
}

SearchQuery searchQuery(const MailStore& store) {
    ViewCaches& caches = store.viewCaches();
    if (store.query != caches.parsedQueryText) {
        caches.parsedQuery = SearchQuery::parse(store.query);
        caches.parsedQueryText = store.query;
    }
    return caches.parsedQuery;
}

} // namespace tarnwick
