// The user-agent style sheet: how every HTML element looks before a page's own styles.
#pragma once

namespace ql::render {

// The style sheet text (CSS), static for the life of the program.
const char* userAgentStyleSheet();

} // namespace ql::render
