#pragma once
// The three small charts of the application, drawn with plain widgets and a
// painter from the palette in force: labelled horizontal bars (BarresH, in
// platform/ui/barres_h.h, which other subsystems' pages share),
// paired monthly columns with a legend (ColonnesMois, in
// platform/ui/colonnes_mois.h) and a ring split into
// segments (Anneau). Stateless displays of the values given; their geometry
// comes from platform/graphiques.h.

#include "platform/ui/barres_h.h"
#include "platform/ui/colonnes_mois.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Anneau : public QWidget
{
    Q_OBJECT
public:
    explicit Anneau(QList<double> valeurs, QWidget *parent = nullptr);
    // A text centred inside the ring (optional).
    void definirTexte(const QString &texte);
    QSize sizeHint() const override { return {210, 210}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<double> m_valeurs;
    QString m_texte;
};
