#pragma once
// Paired monthly columns with a legend: a stateless display of the values
// given, shared by the pages of several subsystems (performance, donors).
// Their geometry comes from platform/graphiques.h.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class ColonnesMois : public QWidget
{
    Q_OBJECT
public:
    // mois: one label per month ("2024-03"); each series one value per label.
    ColonnesMois(QStringList mois, QList<double> serieA, QList<double> serieB, QString legendeA, QString legendeB,
        QWidget *parent = nullptr);
};
