// How the publication core talks to the person using it. Every message or question the core
// raises goes through this interface: the authoring windows show message boxes, qlpub prints
// and answers from its flags, tests record and answer.
#pragma once

#include <QString>

namespace ql {

// The four kinds of message box.
enum class MessageKind { Warning, Error, Information, Confirmation };

class ProjectPrompter {
public:
    virtual ~ProjectPrompter() = default;
    // A message with an OK button. `id` is the numbered text the message starts with (for
    // callers that answer by number), `text` the whole assembled message.
    virtual void message(MessageKind kind, int id, const QString& text) = 0;
    // A question with Yes and No buttons; true means Yes.
    virtual bool ask(MessageKind kind, int id, const QString& text) = 0;
};

} // namespace ql
