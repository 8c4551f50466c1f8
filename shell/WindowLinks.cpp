// The hooks by which the floors below reach the windows above them. Each is
// defined here together with its work, so a program that links a hook's
// caller links its work as well, start-up run or not.
#include "admin/frmNetwork.h"
#include "core/WindowLook.h"
#include "core/modHotKeys.h"
#include "core/modLookups.h"
#include "patients/frmRefDocList.h"
#include "patients/swipe/frmSwipe.h"
#include "shell/MenuActions.h"
#include "shell/Startup.h"

std::function<void(long action, long param)> onRunMenuAction = RunMenuAction;

std::function<void()> frmNetwork::onStartOver = Main;

std::function<QString(const QString& typed)> onChooseRefDoc = [](const QString& typed) {
    // A fresh chooser each time.
    frmRefDocList& chooser = FormInstance<frmRefDocList>();
    chooser.txtName.SetText(typed);
    chooser.LoadRefDoc();
    chooser.Show(vbModal);
    const QString chosen = chooser.sDoctor;
    UnloadForm<frmRefDocList>();
    return chosen;
};

std::function<void()> onStartCardSwipe = [] { FormInstance<frmSwipe>().StartWithPercent(); };
