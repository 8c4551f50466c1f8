#pragma once
// A font object that several labels show at once: a control hands it out,
// and a change made through it (bold off, another size) reaches every label
// that shows it straight away, as the window designs expect of a control's
// font properties.
#include <QFont>
#include <QObject>

class SharedFont : public QObject {
    Q_OBJECT
public:
    explicit SharedFont(const QFont& font, QObject* parent = nullptr) : QObject(parent), m_font(font) {}

    const QFont& font() const { return m_font; }
    void SetFont(const QFont& font);

    QString Name() const { return m_font.family(); }
    void SetName(const QString& face);
    double Size() const { return m_font.pointSizeF(); }
    void SetSize(double points);
    bool Bold() const { return m_font.bold(); }
    void SetBold(bool on);
    bool Italic() const { return m_font.italic(); }
    void SetItalic(bool on);
    bool Underline() const { return m_font.underline(); }
    void SetUnderline(bool on);

Q_SIGNALS:
    void Changed();

private:
    template <class Edit>
    void change(Edit edit)
    {
        QFont f = m_font;
        edit(f);
        SetFont(f);
    }
    QFont m_font;
};
