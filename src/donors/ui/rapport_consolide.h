#pragma once
// The consolidated report: the figures of every organisation whose
// dashboard the user may see, as the server computes them (tableau_consolide),
// totalled per currency on the device, then one card per organisation, and
// their document for the share sheet. Online only: no copy is kept, and the
// figures are those of the moment the page opened.

#include "base/asynchrone.h"
#include "base/json.h"
#include "documents/recu.h"
#include "donors/tableau_bord.h"
#include "platform/ui/page_defilante.h"

class RapportConsolidePage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit RapportConsolidePage(QWidget *parent = nullptr);

    // The server's list, one map per organisation (an answer that is not a
    // list of maps fails).
    static QCoro::Task<Json> charger();
    static QList<QPair<QString, tableau_bord::Totaux>> totaux(const Json &liste) { return tableau_bord::totaux(liste); }
    static DocNuvra document(const Json &liste) { return tableau_bord::documentConsolide(liste); }

    // The list shown (null before the answer or after a failure).
    const Json &liste() const { return m_liste; }
    // Shows a list, as the load does once it has one.
    void afficherListe(Json liste);

signals:
    void chargementTermine();

private:
    QCoro::Task<> charge();
    void afficher();
    void montrerTexte(const QString &texte, bool vide);

    Json m_liste;
};
