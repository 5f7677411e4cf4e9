#pragma once
// The trust index of the group or of one member, as the server computes it:
// the score and its level, the components, a summary, and for those who may
// the issue of a verifiable attestation. The last answer is kept on the
// device and shown under an offline card when the server cannot be reached.
// The page loads when it opens and when asked (F5, the refresh button):
// the organisation's sync runs do not change the index.

#include "closing/confiance.h"
#include "core/requetes.h"
#include "pages/vue_serveur.h"

#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
namespace ui {
class DialogueSaisie;
}

class IndiceConfiancePage : public PageVueServeur
{
    Q_OBJECT
public:
    IndiceConfiancePage(Json org, QString idMembre = {}, QString nomMembre = {}, QWidget *parent = nullptr);
    // From the registry: the member's id and name read from the map
    // ("membre_id", "nom_membre"); the group without them.
    static IndiceConfiancePage *depuisRegistre(const Json &org);

    QString idMembre() const { return m_idMembre; }
    // The store key of the kept index.
    QString cle() const;
    // The issue of an attestation (dialog, call, result dialog).
    QCoro::Task<> emettre();

    // The index shown (the stored copy when horsLigne()).
    const Json &indice() const { return vue(); }
    bool emission() const { return m_emission; }
    QPushButton *boutonEmettre() const { return m_emettre; }
    void reconstruire() override;

protected:
    void afficherVue(const DonneesOrg &donnees, const Json &indice) override;
    void afficherNoteHorsLigne() override;
    void afficherEchecVue(const QString &erreur) override;

private:
    void majBoutonEmettre();
    void ajouterExplication(bool membre);
    // The dialog and what is read back from it.
    struct ChoixEmission
    {
        ui::DialogueSaisie *dialogue;
        QCheckBox *accord; // the member's consent; none for the group
        QButtonGroup *durees; // checked id: the days of validity
    };
    ChoixEmission dialogueEmission(bool membre, const confiance::ChoixAttestation &choix, const QDateTime &enAttente);
    // The attestation of this page's subject whose answer is unknown.
    std::optional<requetes::Demande> enAttente() const;
    QCoro::Task<> envoyer(requetes::Demande demande, Json parametres);

    QString m_idMembre;
    QString m_nomMembre;
    bool m_emission = false;
    QPushButton *m_emettre = nullptr;
    QLabel *m_noteAttente = nullptr; // says an attestation's answer is unknown
};
