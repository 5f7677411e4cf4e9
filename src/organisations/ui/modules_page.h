#pragma once
// "Modules et conformité": the organisation's module switches and its
// conformity sheet, read and written on the server directly (a connection
// is needed); the rest of the application follows the switches through the
// organisation's copy, refreshed in the background after each one.

#include "organisations/modules_org.h"
#include "pages/vue_serveur.h"

#include <QHash>
#include <QPointer>

class QLabel;
namespace ui {
class Interrupteur;
}

class ModulesPage : public PageVueServeur
{
    Q_OBJECT
public:
    explicit ModulesPage(Json org, QWidget *parent = nullptr);

    // Whether the modules were read (the organisation's data alone does not
    // make the page).
    bool estCharge() const { return m_charge; }
    const QStringList &actifs() const { return m_actifs; }
    const modules_org::Fiche &fiche() const { return m_fiche; }

    // Switches a module on the server; the page follows only on success.
    QCoro::Task<bool> basculer(Json module, bool actif);
    QCoro::Task<bool> enregistrerFiche();
    // Opens the date picker of the verification date.
    QCoro::Task<> choisirDate();

protected:
    void afficherVue(const DonneesOrg &donnees, const Json &lu) override;

private:
    void dessiner();
    void dessinerModules(const QString &typeOrg);
    void dessinerStatutActivite();
    void champFiche(const QString &libelle, QString *valeur, const char *nom, int lignes);
    void majVerification();
    QString type() const;

    Json m_modules = Json::array();
    QStringList m_actifs;
    modules_org::Fiche m_fiche;
    bool m_charge = false;
    QHash<QString, QPointer<QLabel>> m_sousTitres;
    QPointer<QLabel> m_noteVerification;
    QPointer<QLabel> m_date;
};
