#pragma once
// The page of one member: identity and photo, savings, the member's
// situation, irregularities, unpaid fines, personal details, punctuality
// over the cycle, loans and the recent movements, with the actions on the
// member (a fine, settling or cancelling the unpaid fines, the photo, the
// member form, a new loan, the full member sheet). It reloads after each
// sync run and after each page it opened.

#include "organisations/fiche_membre.h"
#include "pages/pageorg.h"

#include <QByteArray>
#include <QImage>
#include <optional>

class EtatObjectifs;
class QDialog;
class QVBoxLayout;

class FicheMembre : public PageOrg
{
    Q_OBJECT
public:
    // org: the organisation row; membreId: the member shown.
    FicheMembre(Json org, QString membreId, QWidget *parent = nullptr);
    // From the page registry: the member's id travels in the organisation
    // row under "membre_id" (taken out of the row the page keeps).
    static FicheMembre *depuisRegistre(const Json &org);

    QString membreId() const { return m_membreId; }
    // What the last load gave for the member (trouve false when absent).
    const fiche_membre::Vue &vue() const { return m_vue; }
    // The photo's bytes; none when there is none or it is not decodable.
    const std::optional<QByteArray> &photo() const { return m_photo; }

    // A movement row of this member (new id, today, the signed-in user).
    Json mouvement(const QString &type, const QString &devise, double montant, Json details) const;

    // The actions on the member (each checks its right first).
    QCoro::Task<> appliquerSanction();
    QCoro::Task<> reglerAmendes(Json amendes);
    QCoro::Task<> annulerAmendes(Json amendes);
    QCoro::Task<> changerPhoto();
    QCoro::Task<> partagerFiche();

protected:
    void afficher(const DonneesOrg &d) override;
    void afficherEtat(const QString &texte, bool echec) override;

private:
    // Awaits d with the page marked busy.
    QCoro::Task<int> dialogue(QDialog *d);
    // Queues the rows as one operation "mouvements" and reloads; false after
    // a failure (said over the page) or when the page is no longer shown.
    QCoro::Task<bool> mettreEnFile(Json lignes);
    QCoro::Task<> chargerPhoto();
    void prendrePhoto(const Json &texte);
    QCoro::Task<> modifier();
    QCoro::Task<> nouveauCredit();
    QCoro::Task<> ouvrirCredit(QString creditId);
    QCoro::Task<> pousser(QString nom, Json cible, QString titre, bool seulementSiVrai);
    void redessinerAvatar();
    // The cards of the page that act on the member, fed by m_vue; those that
    // only show it are plain functions beside.
    void carteIdentite(QVBoxLayout *colonne);
    void carteSituation(QVBoxLayout *colonne);
    void carteAmendes(const fiche_membre::Decimales &dec, QVBoxLayout *colonne);
    void carteActions(QVBoxLayout *colonne);
    void carteCredits(QVBoxLayout *colonne);
    const InfoDevises *tableDevises() const;

    QString m_membreId;
    fiche_membre::Vue m_vue;
    std::optional<QByteArray> m_photo;
    QImage m_image;
    bool m_photoLue = false;
    bool m_occupee = false;
    int m_dessins = 0;
    QWidget *m_avatar = nullptr;
    // The member's savings goals as last read: kept across redraws.
    EtatObjectifs *m_objectifs = nullptr;
};
