/*
 * Step arithmetic for the wizard over one process-wide counter: next and back move it within
 * kFirst..kLast, and the other functions map a step number to its page, tab, marker and button
 * states.
 */
#include "authoring/app/wizard_steps.h"

namespace ql::author {

int& wizardStep()
{
    // A function-local static is created on the first call and shared by every caller;
    // WizardWindow resets it on closing.
    static int step = WizardSteps::kFirst;
    return step;
}

bool WizardSteps::next(bool homePageChosen)
{
    // Without a home page, or at kLast, the counter stays put: step 8 stays 8.
    if (!homePageChosen || wizardStep() >= kLast)
        return false;
    ++wizardStep();
    return true;
}

bool WizardSteps::back()
{
    if (wizardStep() <= kFirst)
        return false;
    --wizardStep();
    return true;
}

QString WizardSteps::pageName(int step)
{
    return QStringLiteral("step%1.htm").arg(step);
}

ProjectTab WizardSteps::tab(int step)
{
    switch (step) {
    case 1:
    case 2: return ProjectTab::Files;
    case 3: return ProjectTab::Interface;
    case 4: return ProjectTab::Search;
    // The default covers steps 5 to 8 and any out-of-range number.
    default: return ProjectTab::Setup;
    }
}

bool WizardSteps::showsExcludeMarkers(int step)
{
    return step == 2;
}

bool WizardSteps::nextEnabled(int step)
{
    return step != kLast;
}

WizardSteps::BackState WizardSteps::backState(int step)
{
    if (step == 1)
        return BackState::Disable;
    if (step == 2)
        return BackState::Enable;
    // Steps above 2 return Keep, so Back keeps whatever state it had.
    return BackState::Keep;
}

WizardSteps::Command WizardSteps::command(const QString& link)
{
    // Links are compared exactly and case-sensitively: "New" gives None.
    if (link == u"new")
        return Command::NewPublication;
    if (link == u"compile")
        return Command::Compile;
    if (link == u"setup")
        return Command::SetupDisks;
    if (link == u"error")
        return Command::WrongWindow;
    return Command::None;
}

} // namespace ql::author
