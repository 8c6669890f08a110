#pragma once
// What a widget test does in a window as a user would: let queued events run, press a button, type
// into a box, drop files. Controls are found by object name; a missing one fails the test.
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

// Lets zero-interval timers fire, queued handlers run and windows that closed go away.
inline void runEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void click(QWidget* window, const char* button)
{
    auto* found = window->findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

inline void type(QWidget* window, const char* box, const QString& text)
{
    auto* found = window->findChild<QLineEdit*>(box);
    ASSERT_NE(found, nullptr) << box;
    found->setText(text);
}

// Drags `files` over the middle of `target` and drops them there; what the drop queues is left to
// the caller's runEvents().
inline void dropFiles(QWidget* target, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint inside(target->width() / 2, target->height() / 2);
    // As in a real drag, the target takes the drag in before the drop.
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}
