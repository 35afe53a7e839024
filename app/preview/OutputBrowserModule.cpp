#include "OutputBrowserModule.h"

#include "OutputBrowser.h"
#include "ProgramModule.h"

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
    return qobject_cast<TOutputBrowserFactory*>(PreviewModule().Instance(error));
}

void OverrideOutputBrowserModuleFolderForTesting(const QString& folder)
{
    PreviewModule().OverrideFolderForTesting(folder);
}
