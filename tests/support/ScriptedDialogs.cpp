#include "tests/support/ScriptedDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

void printAndAbort(const QString& description)
{
    std::fprintf(stderr, "ScriptedDialogs: %s\n", description.toLocal8Bit().constData());
    std::abort();
}

bool hasButton(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::Ok:
        return answer == Answer::Ok;
    case Buttons::OkCancel:
        return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel:
        return answer != Answer::Ok;
    }
    return false;
}

QString toString(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return "Ok";
    case Buttons::OkCancel:
        return "OkCancel";
    case Buttons::YesNo:
        return "YesNo";
    case Buttons::YesNoCancel:
        return "YesNoCancel";
    case Buttons::YesNoDefaultNo:
        return "YesNoDefaultNo";
    }
    return "?";
}

QString quoted(const QString& text)
{
    return '"' + text + '"';
}

} // namespace

QString toString(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Message:
        return "message box";
    case DialogKind::Folder:
        return "folder chooser";
    case DialogKind::File:
        return "file chooser";
    case DialogKind::Prompt:
        return "prompt";
    }
    return "?";
}

QString toString(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return "Ok";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    }
    return "?";
}

ScriptedDialogs::ScriptedDialogs(FailureHandler onUnexpected)
    : m_onUnexpected(onUnexpected ? std::move(onUnexpected) : FailureHandler(printAndAbort))
{
}

void ScriptedDialogs::answer(Answer answer)
{
    m_queue.push_back({DialogKind::Message, answer, {}, false});
}

void ScriptedDialogs::answerFolder(const QString& folder)
{
    m_queue.push_back({DialogKind::Folder, {}, folder, false});
}

void ScriptedDialogs::answerFile(const QString& file)
{
    m_queue.push_back({DialogKind::File, {}, file, false});
}

void ScriptedDialogs::answerPrompt(const QString& text, bool ok)
{
    m_queue.push_back({DialogKind::Prompt, {}, text, ok});
}

bool ScriptedDialogs::takeReply(DialogKind kind, const QString& description, Reply& reply)
{
    if (m_queue.empty()) {
        m_onUnexpected("unexpected " + description + ": no answer was queued");
        return false;
    }
    if (m_queue.front().kind != kind) {
        m_onUnexpected("unexpected " + description + ": the next queued answer is for a " +
                       toString(m_queue.front().kind));
        return false;
    }
    reply = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

Answer ScriptedDialogs::message(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    m_shown.push_back({DialogKind::Message, text, icon, buttons, title, {}, {}});
    const QString description = "message box " + quoted(text) + " (buttons " + toString(buttons) + ")";
    Reply reply;
    if (!takeReply(DialogKind::Message, description, reply))
        return cancellingAnswer(buttons);
    if (!hasButton(buttons, reply.answer)) {
        m_onUnexpected(description + " was answered " + toString(reply.answer) + ", which is not one of its buttons");
        return cancellingAnswer(buttons);
    }
    return reply.answer;
}

QString ScriptedDialogs::chooseFolder(const QString& title)
{
    m_shown.push_back({DialogKind::Folder, {}, Icon::None, Buttons::Ok, title, {}, {}});
    Reply reply;
    if (!takeReply(DialogKind::Folder, "folder chooser " + quoted(title), reply))
        return {};
    return reply.text;
}

QString ScriptedDialogs::chooseFile(const QString& title, const QString& filter)
{
    m_shown.push_back({DialogKind::File, {}, Icon::None, Buttons::Ok, title, filter, {}});
    Reply reply;
    if (!takeReply(DialogKind::File, "file chooser " + quoted(title) + " (filter " + quoted(filter) + ")", reply))
        return {};
    return reply.text;
}

QString ScriptedDialogs::prompt(const QString& text, const QString& title, const QString& initial, bool* ok)
{
    m_shown.push_back({DialogKind::Prompt, text, Icon::None, Buttons::OkCancel, title, {}, initial});
    Reply reply;
    const bool expected = takeReply(DialogKind::Prompt, "prompt " + quoted(text), reply);
    const bool confirmed = expected && reply.ok;
    if (ok)
        *ok = confirmed;
    // A cancelled prompt gives "", as the real one does.
    return confirmed ? reply.text : QString();
}

} // namespace platform
