// The About box: the program's picture, name, version (from the build's file version) and site.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tvx {

// The file version with a final ".0" removed twice at most: 3.2.1.0 gives 3.2.1, 3.2.0.0 gives
// 3.2, 3.0.0.0 gives 3.0, 3.2.0.1 stays.
QString TrimFileVersion(QString version);
// The program's own version text as the About box shows it.
QString GetFileVersionString();
// The product's web site.
extern const char* const kSiteUrl;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);
    QLabel* lVersion;
    QPushButton* btnClose;
};

}  // namespace tvx
