// Answers the authoring windows' questions from a script and records what they showed.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "authoring/app/prompts.h"

namespace ql::author::test {

// Each prompt kind takes its next scripted answer from its own queue and records what was asked; a
// prompt with nothing scripted fails the test through ADD_FAILURE but still returns a refusal, so
// the code under test can carry on.
class ScriptedPrompts : public AuthorPrompts {
public:
    struct Shown {
        MsgKind kind;
        QString text;
        MsgButtons buttons;
    };
    // Every message is recorded in order, including Ok-only notices that take no answer.
    std::vector<Shown> shown;
    std::deque<MsgResult> answers;             // for questions, in order
    std::deque<QStringList> files;             // for file dialogs, in order ({} = cancel)
    std::vector<FileRequest> fileRequests;
    std::deque<std::optional<QString>> inputs; // for input boxes (nullopt = cancel)
    std::function<int(QDialog*)> onDialog;     // modal windows; rejected when unset
    // Holds the program and arguments of each startProgram call; startResult is what every call
    // reports back.
    std::vector<std::pair<QString, QStringList>> started;
    bool startResult = true;

    MsgResult message(QWidget*, MsgKind kind, const QString& text, MsgButtons buttons) override
    {
        shown.push_back({kind, text, buttons});
        // An Ok-only message is answered Ok without touching answers, so notices never consume a
        // scripted answer.
        if (buttons == MsgButtons::Ok)
            return MsgResult::Ok;
        if (answers.empty()) {
            ADD_FAILURE() << "unanswered question: " << text.toStdString();
            // With no answer left, a YesNo question gets No and any other button set gets Cancel.
            return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
        }
        const MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList chooseFiles(QWidget*, const FileRequest& request) override
    {
        // The request is logged before the queue is checked, so fileRequests also holds dialogs
        // that failed for lack of an answer.
        fileRequests.push_back(request);
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.filter.toStdString();
            return {};
        }
        QStringList answer = files.front();
        files.pop_front();
        return answer;
    }
    bool inputText(QWidget*, const QString&, const QString&, QString& text) override
    {
        if (inputs.empty()) {
            ADD_FAILURE() << "unexpected input box";
            return false;
        }
        const std::optional<QString> answer = inputs.front();
        inputs.pop_front();
        // A nullopt entry means cancel: text is left as it was and false is returned.
        if (!answer)
            return false;
        text = *answer;
        return true;
    }
    int execDialog(QDialog* dialog) override
    {
        // Without onDialog, every modal dialog counts as rejected.
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        started.emplace_back(program, arguments);
        return startResult;
    }
    // Shell opens always report success and are not recorded.
    bool openWithShell(const QString&) override { return true; }

    // Texts shown so far, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
    // Returns null before any message; the pointer refers into shown and may dangle once shown
    // grows or is cleared.
    const Shown* last() const { return shown.empty() ? nullptr : &shown.back(); }
};

// Installs the script for one test and removes it afterwards.
class PromptsScope {
public:
    // The prompts are installed for the scope's lifetime and reset to null afterwards; copying is
    // deleted so two scopes never reset the same installation.
    explicit PromptsScope(ScriptedPrompts& prompts) { setPrompts(&prompts); }
    ~PromptsScope() { setPrompts(nullptr); }
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;
};

} // namespace ql::author::test
