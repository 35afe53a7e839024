#include "OutputBrowserModule.h"

#include "OutputBrowser.h"
#include "ProgramModule.h"
#include "WebEngineSandbox.h"

namespace {

TProgramModule& PreviewModule()
{
    static TProgramModule module(QStringLiteral("morvanta_preview.so"), MorvantaOutputBrowserFactory_iid,
                                 QStringLiteral("preview module"));
    return module;
}

} // namespace

QString OutputBrowserModuleFileName()
{
    return PreviewModule().FileName();
}

TOutputBrowserFactory* LoadOutputBrowserModule(QString& error)
{
    // Loading the module starts no engine yet, but its first view would end the
    // program: a module that cannot be used is not loaded.
    if (const QString refusal = WebEngineRefusal(WebEngineStartHere()); !refusal.isEmpty()) {
        error = refusal;
        return nullptr;
    }
    return qobject_cast<TOutputBrowserFactory*>(PreviewModule().Instance(error));
}

void OverrideOutputBrowserModuleFolderForTesting(const QString& folder)
{
    PreviewModule().OverrideFolderForTesting(folder);
}
