// Routes the publication core's messages and questions to the authoring tool's prompts.
#pragma once

#include "authoring/project/prompter.h"
#include "authoring/app/prompts.h"

namespace ql::author {

class CorePrompter : public ql::ProjectPrompter {
public:
    explicit CorePrompter(QWidget* parent) : parent_(parent) {}

    // The number argument is ignored; only the kind and the text reach the prompt, always with an
    // OK button.
    void message(ql::MessageKind kind, int, const QString& text) override
    {
        prompts().message(parent_, toKind(kind), text, MsgButtons::Ok);
    }
    bool ask(ql::MessageKind kind, int, const QString& text) override
    {
        // Only a Yes result gives true; any other result gives false.
        return prompts().message(parent_, toKind(kind), text, MsgButtons::YesNo) == MsgResult::Yes;
    }

    static MsgKind toKind(ql::MessageKind kind)
    {
        switch (kind) {
        case ql::MessageKind::Warning: return MsgKind::Warning;
        case ql::MessageKind::Error: return MsgKind::Error;
        case ql::MessageKind::Confirmation: return MsgKind::Confirmation;
        // Information, and any value outside the listed ones, falls through to the Information
        // prompt.
        case ql::MessageKind::Information: break;
        }
        return MsgKind::Information;
    }

private:
    // The prompts are shown over this widget.
    QWidget* parent_;
};

} // namespace ql::author
