/*
 * Answers the program's prompts from queues the test fills, and records every message and question
 * shown so a test can check what a user would have seen. Constructing it installs it as the prompt
 * and destroying it uninstalls it. Each dialog call takes the front of its own queue, onShown runs
 * as each box is recorded, and the file, folder and text dialogs also log their titles.
 */
#include "scripted_prompt.h"

#include <gtest/gtest.h>

ScriptedPrompt::ScriptedPrompt() { installPrompt(this); }
ScriptedPrompt::~ScriptedPrompt()
{
    installPrompt(nullptr);
    // Checked after uninstalling, so an answer that no question used fails the test that queued
    // it.
    EXPECT_TRUE(answers.empty()) << "unused queued answers: " << answers.size();
}

void ScriptedPrompt::message(const QString &text, const QString &caption, Icon icon)
{
    shown.push_back({text, caption, icon, false});
    if (onShown)
        onShown(shown.back());
}

Prompt::Answer ScriptedPrompt::question(const QString &text, const QString &caption, Buttons buttons, Icon icon,
                                        Answer)
{
    shown.push_back({text, caption, icon, true});
    if (onShown)
        onShown(shown.back());
    // With nothing queued the question fails the test and declines: Cancel where the box offers
    // it, else No.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return buttons == YesNoCancel ? Answer::Cancel : Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompt::openFile(const QString &title, const QString &, const QString &)
{
    fileDialogs << title;
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompt::saveFile(const QString &title, const QString &folder, const QString &, const QString &filter)
{
    // Save and folder dialogs share openFile's queue and title log, so one chooseFile serves
    // whichever of them comes next.
    return openFile(title, folder, filter);
}

QString ScriptedPrompt::chooseFolder(const QString &title, const QString &folder)
{
    return openFile(title, folder, QString());
}

std::optional<QString> ScriptedPrompt::textInput(const QString &title, const QString &, const QString &)
{
    fileDialogs << title;
    if (texts.empty())
        return std::nullopt;
    const QString t = texts.front();
    texts.pop_front();
    return t;
}

QStringList ScriptedPrompt::texts_shown() const
{
    QStringList l;
    for (const Shown &s : shown)
        l << s.text;
    return l;
}

bool ScriptedPrompt::saw(const QString &text) const
{
    for (const Shown &s : shown)
        if (s.text == text)
            return true;
    return false;
}
