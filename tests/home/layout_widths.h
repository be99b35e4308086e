#pragma once

#include "client/home/ui/home_layout.h"

#include <QtTest>

Q_DECLARE_METATYPE(tarnwick::HomeLayout)

namespace tarnwick::testing {

// Window widths on both sides of each layout's edge, with the layout and the message list's
// width they give. `narrowList` is the list's width in the narrow layout.
inline void addLayoutWidthRows(int narrowList) {
    QTest::addColumn<int>("width");
    QTest::addColumn<HomeLayout>("layout");
    QTest::addColumn<int>("listWidth");
    QTest::newRow("719") << 719 << HomeLayout::Narrow << narrowList;
    QTest::newRow("720") << 720 << HomeLayout::Medium << 320;
    QTest::newRow("1000") << 1000 << HomeLayout::Medium << 320;
    QTest::newRow("1079") << 1079 << HomeLayout::Medium << 323;
    QTest::newRow("1080") << 1080 << HomeLayout::Wide << 324;
    QTest::newRow("1200") << 1200 << HomeLayout::Wide << 360;
    QTest::newRow("1500") << 1500 << HomeLayout::Wide << 400;
}

} // namespace tarnwick::testing
