#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvel::test {

// A view's part by its object name; a missing part fails the test and gives null.
//
//   auto *button = widgetPart<QPushButton>(card, "planButton");
template<typename T> T *widgetPart(const QWidget &view, const char *name)
{
    T *part = view.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(part) << name;
    return part;
}

// Whether the named part would show while the view shows (a missing part fails the test).
inline bool widgetPartShows(const QWidget &view, const char *name)
{
    const QWidget *part = widgetPart<QWidget>(view, name);
    return part && part->isVisibleTo(&view);
}

} // namespace quorvel::test
