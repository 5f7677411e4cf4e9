#pragma once
// The trust index of the group or of one member, as the server computes it:
// the score and its level, the components, a summary, and for those who may
// the issue of a verifiable attestation. The last answer is kept on the
// device and shown under an offline card when the server cannot be reached.
// The page loads when it opens and when asked (F5, the refresh button):
// the organisation's sync runs do not change the index.

#include "base/json.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

class QButtonGroup;
class QCheckBox;
class QPushButton;
namespace ui {
class DialogueSaisie;
}

class IndiceConfiancePage : public ui::PageDefilante
{
    Q_OBJECT
public:
    IndiceConfiancePage(Json org, QString idMembre = {}, QString nomMembre = {}, QWidget *parent = nullptr);
    // From the registry: the member's id and name read from the map
    // ("membre_id", "nom_membre"); the group without them.
    static IndiceConfiancePage *depuisRegistre(const Json &org);

    const Json &org() const { return m_org; }
    QString idMembre() const { return m_idMembre; }
    QString cle() const;
    // The index from the server (stored), else the stored copy (offline);
    // fails when there is neither.
    QCoro::Task<Json> charger();
    // A new load, the page rebuilt when it ends (the latest load wins).
    QCoro::Task<> actualiser();
    // The issue of an attestation (dialog, call, result dialog).
    QCoro::Task<> emettre();

    const Json &indice() const { return m_indice; }
    bool horsLigne() const { return m_horsLigne; }
    bool emission() const { return m_emission; }
    bool enChargement() const { return m_chargement; }
    QPushButton *boutonEmettre() const { return m_emettre; }

signals:
    // After each build (loaded, offline copy or failure view).
    void construite();

private:
    void construire();
    void construireEchec(const QString &erreur);
    void majBoutonEmettre();
    void ajouterExplication(bool membre);
    // The dialog and what is read back from it.
    struct ChoixEmission
    {
        ui::DialogueSaisie *dialogue;
        QCheckBox *accord; // the member's consent; none for the group
        QButtonGroup *durees; // checked id: the days of validity
    };
    ChoixEmission dialogueEmission(bool membre, int jours);

    Json m_org;
    QString m_idMembre;
    QString m_nomMembre;
    Json m_indice;
    bool m_horsLigne = false;
    bool m_emission = false;
    bool m_chargement = false;
    int m_generation = 0;
    QPushButton *m_emettre = nullptr;
};
