// The authoring tool's numbered texts (one language, numbers 1 to 205): messages, captions and
// hints. Messages are often assembled from several texts and literal pieces.
#pragma once

#include <QString>

namespace ql {

// Text number `id`, or an empty text when the table has no such number.
QString authoringText(int id);

} // namespace ql
