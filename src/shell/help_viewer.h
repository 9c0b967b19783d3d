// The program's help: HTML pages carried inside it, shown in a window of its own with back,
// forward and contents. A topic is a page name; one without ".htm" gets it.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tvx {

class THelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget* owner);

    // Shows a topic ("BeginWork", "Manual_SqlPlus.htm" ...); an unknown one shows a page saying
    // so. False for an unknown topic.
    bool ShowTopic(const QString& topic);
    void ShowContents() { ShowTopic("Contents"); }
    QTextBrowser* Browser() const { return browser_; }
    // Every page the help holds, without ".htm".
    static QStringList Topics();

private:
    QTextBrowser* browser_;
};

}  // namespace tvx
