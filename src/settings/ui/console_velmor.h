#pragma once
// The maker's console: its space (shown only to the maker's staff, asked
// again at each opening), its four tiles, the statistics, the testers'
// notices with their follow-up, the public site's applications and
// messages, and the published version. Everything is read from and written
// to the backend at once: nothing is queued nor kept on the device.

#include "base/json.h"
#include "settings/console.h"
#include "settings/ui/elements.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QPlainTextEdit;
class QLineEdit;

// A console page: its load (progress, then the list or the failure's
// sentence), F5 reloading it, and the updates that ask their rows back.
class PageConsole : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit PageConsole(const QString &titre, QWidget *parent = nullptr);
    bool estPrete() const { return m_etat == Pret; }
    QString erreur() const { return m_erreur; }
    QCoro::Task<> recharger();

signals:
    void chargee();

protected:
    void construire() override;
    virtual QCoro::Task<> chargerDonnees() = 0;
    virtual void construireListe() = 0;
    // Updates the row id of table; true when the backend gave it back.
    QCoro::Task<bool> mettreAJour(QString table, QString id, Json valeurs);

private:
    enum Etat { Chargement, Echec, Pret } m_etat = Chargement;
    QString m_erreur;
};

class EspaceVelmorPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit EspaceVelmorPage(QWidget *parent = nullptr);
    // None until the check answered.
    std::optional<bool> admis() const { return m_admis; }

protected:
    void construire() override;

private:
    QCoro::Task<> verifier();
    std::optional<bool> m_admis;
};

class StatsVelmorPage : public PageConsole
{
    Q_OBJECT
public:
    explicit StatsVelmorPage(QWidget *parent = nullptr);

protected:
    QCoro::Task<> chargerDonnees() override;
    void construireListe() override;

private:
    Json m_stats = Json::object();
};

class AvisVelmorPage : public PageConsole
{
    Q_OBJECT
public:
    explicit AvisVelmorPage(QWidget *parent = nullptr);
    const Json &lignes() const { return m_lignes; }
    // The follow-up dialog, then the update of the notice.
    QCoro::Task<> traiter(Json ligne);

protected:
    QCoro::Task<> chargerDonnees() override;
    void construireListe() override;

private:
    Json m_lignes = Json::array();
};

class SiteVelmorPage : public PageConsole
{
    Q_OBJECT
public:
    explicit SiteVelmorPage(QWidget *parent = nullptr);
    const Json &candidatures() const { return m_candidatures; }
    const Json &messages() const { return m_messages; }
    QCoro::Task<> statut(QString table, Json ligne, QString code);
    QCoro::Task<> copier(QString contact, bool annoncer);

protected:
    QCoro::Task<> chargerDonnees() override;
    void construireListe() override;

private:
    // The table of the tab shown, its buttons put in barre.
    ui::TableRangees *listeCandidatures(QVBoxLayout *c, QWidget *p, QHBoxLayout *barre, const Json &lignes);
    ui::TableRangees *listeMessages(QVBoxLayout *c, QWidget *p, QHBoxLayout *barre, const Json &lignes);

    Json m_candidatures = Json::array();
    Json m_messages = Json::array();
    int m_onglet = 0;
};

class VersionVelmorPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit VersionVelmorPage(QWidget *parent = nullptr);
    bool estLue() const { return m_lue; }
    const console::FormVersion &formulaire() const { return m_f; }
    QCoro::Task<> publier();

protected:
    void construire() override;

private:
    QCoro::Task<> lire();
    console::FormVersion m_f;
    bool m_lue = false;
};
