#pragma once

#include "client/search/search_query.h"

#include <QString>

namespace tarnwick {

class MailStore;

// Takes a new search text; a changed text leaves the search in all folders.
void search(MailStore& store, const QString& text);

// The store's search text, parsed; parsed again only when the text changed.
SearchQuery searchQuery(const MailStore& store);

} // namespace tarnwick
