#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The five statuses as one stop of the tab order: arrows, 1 to 5 or the
// initials choose; a click on any choice (the selected one too) applies it.
class ChoixStatut : public QWidget
{
public:
    std::function<void(const QString &)> choisi;

    explicit ChoixStatut(QWidget *parent);

    void montrer(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }
    void paintEvent(QPaintEvent *) override;

private:
    void appliquer(const QString &code);
    QList<QPushButton *> m_boutons;
    QString m_code;
};
