#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace tarnwick {

class MailStore;

// The row that ends the list of a server-side view while more can be loaded: an outlined
// "Load more" button, or a small spinner while a page loads (`turn` in degrees).
inline constexpr int loadMoreRowHeight = 64;
QRect loadMoreButtonRect(const QRect& row);
void paintLoadMoreRow(QPainter& painter, const QRect& row, bool loading, bool hovered, int turn);

// A line above the messages of a server-side view that could read only part of its mail
// ("The Junk of 1 account could not be read."); hidden otherwise.
QWidget* liveNoticeLine(QWidget* parent);
void showLiveNotice(QWidget* line, const MailStore& store, bool hasEntries);

// What a server-side view without messages shows: a spinner while its first page loads, else
// its failure and a "Try again" button that loads the first page again.
QWidget* liveViewState(MailStore& store, QWidget* parent);

} // namespace tarnwick
