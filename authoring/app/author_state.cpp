/*
 * Holds the single AuthorState instance; a reset assigns a freshly built default one.
 */
#include "authoring/app/author_state.h"

namespace ql::author {

AuthorState& authorState()
{
    static AuthorState state;
    return state;
}

void resetAuthorState()
{
    authorState() = AuthorState();
}

} // namespace ql::author
