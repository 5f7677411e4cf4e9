#include "support/serveur_test.h"

#include "core/horloge.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <stdexcept>

// First cut: listens and answers 501; the protocols come next.

struct ServeurTest::Etat
{
};

namespace serveur_test {
namespace {
std::map<std::string, Installateur> &schemas()
{
    static std::map<std::string, Installateur> s;
    return s;
}
} // namespace
bool enregistrerSchema(const char *nom, Installateur installateur)
{
    schemas()[nom] = installateur;
    return true;
}
} // namespace serveur_test

ServeurTest::ServeurTest(quint16 port, bool avecSchemas, QObject *parent)
    : QObject(parent), d(std::make_unique<Etat>()), m_ecoute(new QTcpServer(this))
{
    if (!m_ecoute->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("ServeurTest: écoute impossible");
    m_port = m_ecoute->serverPort();
    if (avecSchemas)
        for (auto &[nom, installer] : serveur_test::schemas())
            installer(*this);
}
ServeurTest::~ServeurTest() = default;
quint16 ServeurTest::port() const { return m_port; }
QString ServeurTest::adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
QString ServeurTest::cle() { return QStringLiteral("cle-publique-de-test"); }
ReglagesBackend ServeurTest::reglages() const { return {adresse(), cle(), QStringLiteral("nuvra")}; }
void ServeurTest::suspendre() {}
void ServeurTest::reprendre() {}
void ServeurTest::table(serveur_test::Table) {}
bool ServeurTest::aTable(const QString &) const { return false; }
void ServeurTest::procedure(const QString &, serveur_test::Procedure) {}
void ServeurTest::retirerProcedure(const QString &) {}
void ServeurTest::semerDocument(const Json &) {}
void ServeurTest::semer(const QString &, const Json &) {}
Json ServeurTest::lignes(const QString &) const { return Json::array(); }
Json ServeurTest::lignesOu(const QString &, const QString &, const Json &) const { return Json::array(); }
void ServeurTest::vider(const QString &) {}
QString ServeurTest::creerCompte(const QString &, const QString &, const Json &, bool) { return uuid(); }
const serveur_test::Compte *ServeurTest::compte(const QString &) const { return nullptr; }
QList<serveur_test::Compte> ServeurTest::comptes() const { return {}; }
QString ServeurTest::dernierCode(const QString &) const { return {}; }
QString ServeurTest::jetonPour(const QString &) { return {}; }
void ServeurTest::expirerJetons() {}
void ServeurTest::injecter(serveur_test::Panne) {}
void ServeurTest::retirerPannes() {}
QList<serveur_test::Journal> ServeurTest::journal(const QString &) const { return {}; }
QString ServeurTest::uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QString ServeurTest::maintenantIso() { return Horloge::maintenantUtc().toString(Qt::ISODateWithMs); }
ServeurTest::Reponse ServeurTest::traiter(const QByteArray &, const QByteArray &, const QMap<QString, QString> &,
                                          const QByteArray &, QString *)
{
    return {501, {}, {}};
}
void ServeurTest::nouvelleConnexion() {}
void ServeurTest::lire(QTcpSocket *) {}
void ServeurTest::repondre(QTcpSocket *, const Reponse &, bool) {}
