#pragma once
// Labelled horizontal bars, each filled from the left in proportion to the
// largest value, with the value written at its end: a stateless display of
// the values given, shared by the pages of several subsystems.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// One bar: its label, its value and its colour (none: the action colour).
struct LigneBarre
{
    QString libelle;
    double valeur = 0;
    std::optional<QColor> couleur = {};
};

class BarresH : public QWidget
{
    Q_OBJECT
public:
    // format writes the value printed at the end of each bar (its sign too).
    BarresH(QList<LigneBarre> lignes, std::function<QString(double)> format, QWidget *parent = nullptr);
    const QList<LigneBarre> &lignes() const { return m_lignes; }

private:
    QList<LigneBarre> m_lignes;
};
