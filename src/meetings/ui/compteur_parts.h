#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// The share counter as one stop of the tab order: + and − (or the arrows)
// change the count; its buttons take no focus.
class CompteurParts : public QWidget
{
public:
    std::function<void(int)> changer;

    explicit CompteurParts(QWidget *parent);

    void montrer(qint64 n, qint64 max, const QString &valeur, bool sousMin);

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
    void pas(int d);
    QToolButton *m_moins, *m_plus;
    QLabel *m_nombre, *m_valeur;
};
