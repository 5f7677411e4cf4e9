#pragma once
// "Donner mon avis": a tester rates the application, picks the part the
// notice is about, writes it and sends it to the maker (online only), and
// reads the notices this account sent with the maker's status and reply.

#include "base/json.h"
#include "settings/ui/elements.h"

#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class AvisPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit AvisPage(QWidget *parent = nullptr);

    int note() const { return m_note; }
    QString rubrique() const { return m_rubrique; }
    QString texte() const { return m_texte; }
    bool contact() const { return m_contact; }
    bool envoiEnCours() const { return m_envoi; }
    bool listeChargee() const { return m_chargee; }
    const Json &mesAvis() const { return m_mesAvis; }

    // The account's 50 newest notices (15 s); any failure gives none.
    QCoro::Task<Json> charger();
    // Checks and sends the notice (20 s), then loads the list again.
    QCoro::Task<> envoyer();

protected:
    void construire() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QCoro::Task<> recharger();
    // The parts of the page, top to bottom, in column c of p.
    void etoilesNote(QVBoxLayout *c, QWidget *p);
    void pucesRubrique(QVBoxLayout *c, QWidget *p);
    void champAvis(QVBoxLayout *c, QWidget *p);
    void contactEtEnvoi(QVBoxLayout *c, QWidget *p);
    void mesAvisEnvoyes(QVBoxLayout *c, QWidget *p);

    int m_note = 0;
    QString m_rubrique = QStringLiteral("Réunions");
    QString m_texte;
    // The notice's id, made once per notice: sent again after a lost
    // answer, it arrives once; a new one after it arrived.
    QString m_idAvis;
    bool m_contact = true;
    bool m_envoi = false;
    bool m_chargee = false;
    Json m_mesAvis = Json::array();
    QPlainTextEdit *m_champ = nullptr;
};
