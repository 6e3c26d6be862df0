// The new-publication wizard's plain rules: the eight steps, what each shows in the project
// window, the buttons' states, and the command links of its pages. No widgets.
#pragma once

#include <QString>

namespace ql::author {

// The project window's page tabs, in their order.
enum class ProjectTab { Files = 0, Interface = 1, Search = 2, Setup = 3 };

// The step the wizard shows; 1 when the program starts and again whenever the wizard closes.
int& wizardStep();

class WizardSteps {
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 8;

    // Next: nothing unless a home page has been chosen (a project window shows its pages);
    // otherwise one step on, not past the last. True when the step changed.
    static bool next(bool homePageChosen);
    // Back: one step back, not before the first. True when the step changed.
    static bool back();

    // What showing a step means.
    static QString pageName(int step); // resource name of the step's page: "stepN.htm"
    static ProjectTab tab(int step);
    static bool showsExcludeMarkers(int step); // the two markers of step 2
    // Buttons after showing a step: Back is disabled on step 1 and enabled on step 2 (left as it
    // was elsewhere); Next is disabled on the last step only.
    static bool nextEnabled(int step);
    enum class BackState { Disable, Enable, Keep };
    static BackState backState(int step);

    // The command links of the pages, compared exactly.
    enum class Command { None, NewPublication, Compile, SetupDisks, WrongWindow };
    static Command command(const QString& link);
};

} // namespace ql::author
