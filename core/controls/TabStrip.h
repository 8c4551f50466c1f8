#pragma once
// TabStrip: the tabbed container of the windows. Controls of a tab are placed
// on its Page; Tab is the shown tab, and Click reports a change with the tab
// shown before.
#include <QTabWidget>

class TabStrip : public QTabWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr, const QString& name = QString());

    int Tab() const { return currentIndex(); }
    void SetTab(int tab);
    int Tabs() const { return count(); }
    // Adds a tab with its page and returns the page.
    QWidget* AddTab(const QString& caption);
    QWidget* Page(int tab) const { return widget(tab); }
    QString TabCaption(int tab) const { return tabText(tab); }
    void SetTabCaption(int tab, const QString& caption) { setTabText(tab, caption); }
    bool TabEnabled(int tab) const { return isTabEnabled(tab); }
    void SetTabEnabled(int tab, bool on) { setTabEnabled(tab, on); }
    bool TabVisible(int tab) const { return isTabVisible(tab); }
    void SetTabVisible(int tab, bool on) { setTabVisible(tab, on); }

    void Move(int left, int top, int width = -1, int height = -1);
    QString Name() const { return objectName(); }

Q_SIGNALS:
    void Click(short PreviousTab);

private:
    int m_previous = -1;
};
