// The smaller services of the window: its size presets, the skins menu on its menu bar, the help
// entries, the web site and the About box.
#pragma once

#include <QObject>
#include <QPointer>

#include "shell/help_viewer.h"

namespace tvx {

class TMainForm;
class TSkins;

// "Золотое сечение": the width for a height, height x 1.618 rounded half to even.
int GoldenWidth(int height);

class TWindowServices : public QObject {
    Q_OBJECT
public:
    // `skinFolder`: the "Skins" folder beside the program.
    TWindowServices(TMainForm& form, const QString& skinFolder);

    TSkins& Skins() { return *skins_; }
    // Opens (or brings up) the help viewer at a topic.
    THelpViewer* ShowHelp(const QString& topic);
    THelpViewer* Help() const { return help_; }
    void ShowAbout();

private:
    void Connect();

    TMainForm& form_;
    TSkins* skins_;
    QPointer<THelpViewer> help_;
};

}  // namespace tvx
