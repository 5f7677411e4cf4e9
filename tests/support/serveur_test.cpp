// The local backend test server: connections, HTTP, the log, injected
// faults, seeding and the authentication service. The REST layer is in
// serveur_test_rest.cpp.
#include "support/serveur_test.h"
#include "support/serveur_test_etat.h"

#include "base/contrat_donnees.h"
#include "base/horloge.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace serveur_test;

// --- Declared schemas -----------------------------------------------------------------

namespace serveur_test {
namespace {
// Runs a small HTTP server on the loopback address that keeps tables, accounts, sessions and
// tokens in memory. Bytes from a socket gather in a buffer until a request is whole; lire then
// logs it, applies a matching injected fault, and hands it to traiter, which checks the key and
// the body before choosing authentication or REST. Answers leave through repondre, at once, after
// a delay, or when relacher frees them. Schemas register themselves by name before a server is
// built, and the constructor installs them in name order.
std::map<std::string, Installateur> &schemas()
{
    // A local static is built on first use, so a registration made during the start-up of another
    // source file finds the map ready.
    static std::map<std::string, Installateur> s;
    return s;
}
} // namespace

// Registering the same name twice keeps the later installer. The returned value lets a call
// initialise a static variable, which is how it can run before main.
bool enregistrerSchema(const char *nom, Installateur installateur)
{
    schemas()[nom] = installateur;
    return true;
}

// Gives the pairs in the order they came, repeated names included, since a query may carry the
// same name more than once.
QList<QPair<QString, QString>> decoderRequete(const QByteArray &requete)
{
    QList<QPair<QString, QString>> r;
    for (const QByteArray &morceau : requete.split('&')) {
        // Skips the empty pieces left by "a=1&&b=2" or a trailing "&".
        if (morceau.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c". A piece
        // without one becomes a name with an empty value.
        const qsizetype egal = morceau.indexOf('=');
        // "+" becomes a space before the percent decoding, so an encoded plus (%2B) stays a plus.
        // Splitting on "&" earlier protects an encoded %26 in the same way.
        auto decoder = [](QByteArray t) { return QUrl::fromPercentEncoding(t.replace('+', ' ')); };
        if (egal < 0)
            r.append({decoder(morceau), QString()});
        else
            r.append({decoder(morceau.left(egal)), decoder(morceau.mid(egal + 1))});
    }
    return r;
}

ServeurTest::Reponse reponseJson(int statut, const Json &corps)
{
    ServeurTest::Reponse r;
    r.statut = statut;
    r.corps = QByteArray::fromStdString(json::encoder(corps));
    return r;
}

// The error body of the REST side. Empty details and hint are sent as null, and the HTTP status
// comes from the error itself.
ServeurTest::Reponse reponseErreur(const ErreurSql &e)
{
    Json corps = Json::object();
    corps["code"] = u8(e.code);
    corps["details"] = e.details.isEmpty() ? Json() : Json(u8(e.details));
    corps["hint"] = e.hint.isEmpty() ? Json() : Json(u8(e.hint));
    corps["message"] = u8(e.message);
    return reponseJson(e.statut, corps);
}

// Returns copies, so the result stays usable when the table changes afterwards. An absent table
// gives an empty list.
std::vector<Json> lignesOrg(const ServeurTest &s, const QString &table, const QString &org)
{
    std::vector<Json> r;
    if (!s.aTable(table))
        return r;
    for (const Json &l : s.lignesEnPlace(table))
        if (json::valeurTexte(l, "organisation_id") == org)
            r.push_back(l);
    return r;
}

// The movements of an organisation that still count. Cancellations and validations are decisions
// about other movements, so they are left out along with whatever was cancelled. With A, B and a
// cancellation naming A, only B remains.
std::vector<Json> mouvementsEnVigueur(const ServeurTest &s, const QString &org)
{
    const std::vector<Json> tous = lignesOrg(s, QStringLiteral("mouvements"), org);
    // Cancelled ids are gathered in a first pass, because a cancellation may be stored before or
    // after the movement it names.
    QSet<QString> annules;
    for (const Json &m : tous)
        if (json::valeurTexte(m, "type") == u"annulation")
            annules.insert(json::valeurTexte(json::carte(m, "details"), "annule"));
    std::vector<Json> r;
    for (const Json &m : tous) {
        const QString type = json::valeurTexte(m, "type");
        if (type != u"annulation" && type != u"validation" && !annules.contains(json::valeurTexte(m, "id")))
            r.push_back(m);
    }
    return r;
}
} // namespace serveur_test

namespace {

// Each byte becomes two hexadecimal digits, so 24 bytes give a token of 48 characters that needs
// no escaping in a header.
QString aleatoire(int octets)
{
    QByteArray b(octets, 0);
    for (auto &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

// Token and code expiries are all set and compared through this one clock, in whole seconds.
qint64 secondes()
{
    return Horloge::epochMs() / 1000;
}

const char *raison(int statut)
{
    switch (statut) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // An injected fault may use a status not listed here; it still needs some phrase on the status
    // line.
    default: return "Status";
    }
}

// An error of the authentication service.
ServeurTest::Reponse erreurAuth(int statut, const char *code, const QString &message)
{
    // In this service "code" repeats the HTTP status as a number and "error_code" carries the
    // name, unlike the REST errors, whose "code" is a text.
    return reponseJson(statut, Json{{"code", statut}, {"error_code", code}, {"msg", u8(message)}});
}

} // namespace

// --- Life ------------------------------------------------------------------------------

ServeurTest::ServeurTest(quint16 port, bool avecSchemas, QObject *parent)
    : QObject(parent), d(std::make_unique<Etat>()), m_ecoute(new QTcpServer(this))
{
    if (!m_ecoute->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("ServeurTest: écoute impossible sur 127.0.0.1");
    // Port 0 asks the system for a free port, so the real number is known only after listening. It
    // is kept because suspendre and reprendre need the same one.
    m_port = m_ecoute->serverPort();
    connect(m_ecoute, &QTcpServer::newConnection, this, &ServeurTest::nouvelleConnexion);
    if (avecSchemas)
        for (auto &[nom, installer] : schemas())
            installer(*this);
    // The application's server follows the contract's rules of who writes
    // which table; a bare one (a test of the REST engine) keeps the
    // engine's behaviour.
    setProperty(serveur_test::kSchemasAppli, avecSchemas);
}

ServeurTest::~ServeurTest()
{
    // keys() is a copy. abort() emits disconnected, whose handler removes the socket from tampons
    // while this loop runs. Doing it here also means the handler still finds the state alive.
    for (QTcpSocket *s : d->tampons.keys())
        s->abort();
    if (m_garde >= 0)
        ::close(m_garde);
}

namespace {
// A TCP socket bound to 127.0.0.1:port without listening: the port stays
// taken and a connection to it is refused. -1 when it cannot be bound.
int garderPort(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Allows the bind although connections just closed on this port may still be lingering in the
    // system.
    const int oui = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No listen() follows: holding the port is enough to keep other programs off it.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

quint16 ServeurTest::port() const
{
    return m_port;
}
QString ServeurTest::adresse() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
QString ServeurTest::cle()
{
    return QStringLiteral("cle-publique-de-test");
}
ReglagesBackend ServeurTest::reglages() const
{
    return {adresse(), cle(), QStringLiteral("nuvra")};
}

// Imitates a server that is down, while keeping its port, tables, accounts and sessions for
// reprendre.
void ServeurTest::suspendre()
{
    // The listener must go first, as the guard cannot take a port that is still being listened on.
    // A second call in a row keeps the guard already held.
    m_ecoute->close();
    if (m_garde < 0)
        m_garde = garderPort(m_port);
    // Connections kept open by clients would otherwise still be served.
    for (QTcpSocket *s : d->tampons.keys())
        s->abort();
}

void ServeurTest::reprendre()
{
    // The guard has to be released before listening, for the same reason. Calling this on a server
    // that is already listening changes nothing.
    if (m_garde >= 0) {
        ::close(m_garde);
        m_garde = -1;
    }
    if (!m_ecoute->isListening() && !m_ecoute->listen(QHostAddress::LocalHost, m_port))
        throw std::runtime_error("ServeurTest: reprise impossible");
}

// --- Schema and rows ------------------------------------------------------------------------

void ServeurTest::table(Table definition)
{
    const QString nom = definition.nom;
    // Creates an empty entry on the first definition; on a later one this is the existing table,
    // whose rows are kept.
    auto &t = d->tables[nom];
    // A test that imitates an older server defines a table again with
    // other columns: who may see and write its rows stays the same.
    if (!definition.securite)
        definition.securite = std::move(t.def.securite);
    if (!definition.controle)
        definition.controle = std::move(t.def.controle);
    if (!definition.porte)
        definition.porte = std::move(t.def.porte);
    // Must come after the three rules above were taken over, since it replaces the definition they
    // are moved from.
    t.def = std::move(definition);
    t.oublierLectures();
    ++generationLignes();
}

bool ServeurTest::aTable(const QString &nom) const
{
    return d->tables.count(nom) > 0;
}
QStringList ServeurTest::nomsTables() const
{
    QStringList r;
    for (const auto &[nom, table] : d->tables)
        r << nom;
    return r;
}
void ServeurTest::procedure(const QString &nom, Procedure procedure)
{
    d->procedures[nom] = std::move(procedure);
}
void ServeurTest::retirerProcedure(const QString &nom)
{
    d->procedures.erase(nom);
}
QStringList ServeurTest::nomsProcedures() const
{
    QStringList r;
    for (const auto &[nom, procedure] : d->procedures)
        r << nom;
    // Sorted explicitly, so the result does not depend on how the procedures are stored.
    r.sort();
    return r;
}
void ServeurTest::retirerTable(const QString &nom)
{
    d->tables.erase(nom);
    ++generationLignes();
}

// A copy: editing it does not touch the server. Callers that change rows edit the copy, then call
// vider and semer to put it back.
Json ServeurTest::lignes(const QString &table) const
{
    Json r = Json::array();
    auto it = d->tables.find(table);
    if (it != d->tables.end())
        for (const Json &l : it->second.lignes)
            r.push_back(l);
    return r;
}

Json ServeurTest::lignesOu(const QString &table, const QString &colonne, const Json &valeur) const
{
    Json r = Json::array();
    // A row without the column compares as null, so looking for null also finds rows that lack it.
    // Types count too: the text "5" does not match the number 5.
    for (const Json &l : lignes(table))
        if (l.value(u8(colonne), Json()) == valeur)
            r.push_back(l);
    return r;
}

// Gives the stored rows themselves, without copying. The reference must not be kept across a
// change of the table's rows or its removal.
const std::vector<Json> &ServeurTest::lignesEnPlace(const QString &table) const
{
    // Shared empty list, so that an unknown table can also be answered by reference.
    static const std::vector<Json> aucune;
    auto it = d->tables.find(table);
    return it == d->tables.end() ? aucune : it->second.lignes;
}

// Removes the rows but keeps the table with its columns and rules. An unknown name is ignored.
void ServeurTest::vider(const QString &table)
{
    auto it = d->tables.find(table);
    if (it != d->tables.end())
        d->remplacer(it->second, {});
}

// Loads a document whose "tables" maps each name to its rows and whose "comptes" lists the
// accounts to create.
void ServeurTest::semerDocument(const Json &document)
{
    const Json tables = json::carte(document, "tables");
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // A table the schemas did not declare is made with a name only: no columns, defaults or
        // rules.
        if (!aTable(qs(it.key()))) {
            Table nouvelle;
            nouvelle.nom = qs(it.key());
            table(nouvelle);
        }
        semer(qs(it.key()), it.value());
    }
    for (const Json &c : json::liste(document, "comptes")) {
        QString mdp = json::texte(c, "motDePasse");
        // Both spellings of the password field are accepted, the French one first.
        if (mdp.isEmpty())
            mdp = json::texte(c, "password");
        creerCompte(json::texte(c, "email"), mdp, json::carte(c, "metadonnees"));
    }
}

// --- Authentication ----------------------------------------------------------------------

QString ServeurTest::creerCompte(
    const QString &email, const QString &motDePasse, const Json &metadonnees, bool confirme)
{
    // Makes the account without looking for an existing one with the same address; the sign-up
    // path checks that before calling. An empty address makes the account anonymous.
    Compte c;
    c.id = uuid();
    c.email = email.trimmed().toLower();
    c.motDePasse = motDePasse;
    c.metadonnees = metadonnees.is_object() ? metadonnees : Json::object();
    c.anonyme = email.isEmpty();
    c.confirme = confirme;
    // Adding an account may move the others in memory, so a pointer obtained from compte() must
    // not be used after this.
    d->comptes.push_back(c);
    return c.id;
}

const Compte *ServeurTest::compte(const QString &idOuEmail) const
{
    const QString cle = idOuEmail.trimmed().toLower();
    // Ids are compared exactly, addresses trimmed and in lower case as they were stored. Anonymous
    // accounts have no address, and the emptiness test keeps an empty search from finding one.
    for (const Compte &c : d->comptes)
        if (c.id == idOuEmail || (!c.email.isEmpty() && c.email == cle))
            return &c;
    return nullptr;
}

void ServeurTest::supprimerCompte(const QString &id)
{
    std::erase_if(d->comptes, [&](const Compte &c) { return c.id == id; });
    // Tokens are left in place, but their session is now inactive, which is enough for them to be
    // refused.
    for (auto it = d->sessions.begin(); it != d->sessions.end(); ++it)
        if (it->utilisateur == id)
            it->active = false;
}

QList<Compte> ServeurTest::comptes() const
{
    return QList<Compte>(d->comptes.begin(), d->comptes.end());
}

// Lets a test read the code that would have been sent by mail. It is empty when none is pending,
// and it is given without looking at its expiry.
QString ServeurTest::dernierCode(const QString &email) const
{
    return d->codes.value(email.trimmed().toLower()).code;
}

// Signs a user in without going through HTTP. The session is real, but no refresh token is made
// for it.
QString ServeurTest::jetonPour(const QString &utilisateur)
{
    SessionServeur s{uuid(), utilisateur, true};
    d->sessions.insert(s.id, s);
    const QString jeton = aleatoire(24);
    d->jetons.insert(jeton, {s.id, secondes() + dureeJeton});
    return jeton;
}

// Touches access tokens only. Refresh tokens still work, so a client can be tested on renewing
// after a refusal.
void ServeurTest::expirerJetons()
{
    for (auto &j : d->jetons)
        j.expireA = secondes() - 1;
}

namespace {

Json userJson(const Compte &c)
{
    return Json{{"id", u8(c.id)}, {"aud", "authenticated"}, {"role", "authenticated"}, {"email", u8(c.email)},
        {"app_metadata", Json{{"provider", c.anonyme ? "anonymous" : "email"}}}, {"user_metadata", c.metadonnees},
        {"is_anonymous", c.anonyme}};
}

} // namespace

// --- Faults and log ----------------------------------------------------------------------------

void ServeurTest::injecter(Panne panne)
{
    // Faults are tried in the order they were added, and the first match serves the request.
    d->pannes.append(std::move(panne));
}
void ServeurTest::retirerPannes()
{
    d->pannes.clear();
}
int ServeurTest::retenues() const
{
    return int(d->retenues.size());
}

void ServeurTest::relacher()
{
    // The list is emptied before anything is sent, so an answer held from here on waits for the
    // next call.
    const auto retenues = std::exchange(d->retenues, {});
    for (const auto &[socket, reponse] : retenues)
        repondre(socket, reponse);
}

QList<Journal> ServeurTest::journal(const QString &chemin) const
{
    QList<Journal> r;
    // Matches any part of the path, so "mouvements" finds "/rest/v1/mouvements".
    for (const Journal &j : m_journal)
        if (j.chemin.contains(chemin))
            r.append(j);
    return r;
}

QString ServeurTest::uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
QString ServeurTest::maintenantIso()
{
    return Horloge::maintenantUtc().toString(Qt::ISODateWithMs);
}

// --- HTTP ------------------------------------------------------------------------------------------

void ServeurTest::nouvelleConnexion()
{
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *s = m_ecoute->nextPendingConnection()) {
        d->tampons.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { lire(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            d->tampons.remove(s);
            // The socket is the sender of this signal, so it cannot be deleted on the spot.
            s->deleteLater();
        });
    }
}

// Handles whatever has arrived on a socket, which may be part of a request, one request or several
// in a row.
void ServeurTest::lire(QTcpSocket *socket)
{
    // A connection cut by a fault loses its buffer at once but may still signal data before it
    // closes.
    if (!d->tampons.contains(socket))
        return;
    QByteArray &tampon = d->tampons[socket];
    tampon += socket->readAll();
    for (;;) {
        const qsizetype finEntetes = tampon.indexOf("\r\n\r\n");
        // The headers are not complete yet; what was read stays in the buffer for the next signal.
        if (finEntetes < 0)
            return;
        const QList<QByteArray> lignes = tampon.left(finEntetes).split('\n');
        // value() gives an empty piece when the request line is short, so a malformed line ends as
        // an unknown route rather than an invalid access.
        const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
        QMap<QString, QString> entetes;
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            // A colon in first position would leave no name. Names are stored in lower case
            // because HTTP ignores their case, and a repeated header keeps its last value.
            const qsizetype deux = lignes[i].indexOf(':');
            if (deux > 0)
                entetes.insert(QString::fromLatin1(lignes[i].left(deux)).trimmed().toLower(),
                    QString::fromUtf8(lignes[i].mid(deux + 1)).trimmed());
        }
        const qsizetype longueur = entetes.value(QStringLiteral("content-length")).toLongLong();
        // With the blank line found at 100 and a length of 20, the request is whole at 100 + 4 +
        // 20 = 124 bytes. A missing length counts as 0.
        if (tampon.size() < finEntetes + 4 + longueur)
            return;
        const QByteArray corps = tampon.mid(finEntetes + 4, longueur);
        // Taken out before the request is handled, so the next turn starts on the following one.
        tampon.remove(0, finEntetes + 4 + longueur);
        const QByteArray methode = premiere.value(0);
        const QByteArray cible = premiere.value(1);

        Journal j;
        j.methode = QString::fromLatin1(methode);
        const qsizetype q = cible.indexOf('?');
        j.chemin = QUrl::fromPercentEncoding(q < 0 ? cible : cible.left(q));
        if (q >= 0) {
            QStringList morceaux;
            // The log keeps the query decoded, so tests can compare it with readable text.
            for (const auto &[k, v] : decoderRequete(cible.mid(q + 1)))
                morceaux << k + QLatin1Char('=') + v;
            j.requete = morceaux.join(QLatin1Char('&'));
        }
        j.entetes = entetes;
        j.corps = corps;
        // Counts the requests not yet answered, this one included. With one answer held back, the
        // next request records 2, which shows whether a client sends in parallel.
        j.enCours = ++d->enCours;

        // The first injected fault that matches this request.
        std::optional<Panne> panne;
        for (qsizetype i = 0; i < d->pannes.size(); ++i) {
            Panne &p = d->pannes[i];
            if ((!p.chemin.isEmpty() && !j.chemin.contains(p.chemin))
                || (!p.methode.isEmpty() && p.methode.compare(j.methode, Qt::CaseInsensitive) != 0))
                continue;
            // Copied, because the entry may be removed just below while its kind is still needed.
            // A fault with fois at 2 serves two requests, then disappears.
            panne = p;
            if (--p.fois <= 0)
                d->pannes.removeAt(i);
            break;
        }

        Reponse r;
        const bool coupee =
            panne && (panne->genre == Panne::Genre::Coupure || panne->genre == Panne::Genre::AppliqueeCoupee);
        // A delayed or held request is carried out now and only its answer waits. AppliqueeCoupee
        // also changes the rows but loses the answer, whereas Coupure never carries the request
        // out.
        if (!panne || panne->genre == Panne::Genre::Delai || panne->genre == Panne::Genre::Retenue
            || panne->genre == Panne::Genre::AppliqueeCoupee)
            r = traiter(methode, cible, entetes, corps, &j.utilisateur);
        else if (panne->genre == Panne::Genre::Statut)
            r.statut = panne->statut;
        else if (panne->genre == Panne::Genre::Erreur) {
            r = reponseErreur(panne->erreur);
        } else if (panne->genre == Panne::Genre::CorpsMalforme) {
            r.statut = 200;
            // A success status over JSON that stops in the middle of a text, so the client meets a
            // decoding failure.
            r.corps = QByteArrayLiteral("[{\"id\": \"tronq");
        }
        // 0 marks a request whose client received no complete answer.
        j.statut = coupee ? 0 : r.statut;
        m_journal.append(j);

        if (coupee) {
            // Announces 1000 bytes and sends only a few before closing, so the client sees a
            // transfer that ended early.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n[{\"id\":");
            socket->flush();
            socket->disconnectFromHost();
            // The reference tampon dies with this entry, so the loop must not go on. As repondre
            // is not called, the count is lowered here.
            d->tampons.remove(socket);
            --d->enCours;
            return;
        }
        if (panne && panne->genre == Panne::Genre::Delai) {
            // The client may leave during the wait and its socket be deleted; the guarded pointer
            // then becomes null, which repondre expects.
            QPointer<QTcpSocket> s(socket);
            QTimer::singleShot(panne->delaiMs, this, [this, s, r] { repondre(s, r); });
            continue;
        }
        if (panne && panne->genre == Panne::Genre::Retenue) {
            d->retenues.append({QPointer<QTcpSocket>(socket), r});
            // Goes on to the next request in the buffer, whose answer can then leave before the
            // held one.
            continue;
        }
        repondre(socket, r);
    }
}

void ServeurTest::repondre(QTcpSocket *socket, const Reponse &r)
{
    // Lowered before the socket is tested, so that a client that left does not stay counted as
    // waiting.
    --d->enCours;
    if (!socket)
        return; // the client went away meanwhile
    QByteArray sortie = "HTTP/1.1 " + QByteArray::number(r.statut) + ' ' + raison(r.statut) + "\r\n";
    // The REST layer may set its own content type; the default is added only when it did not and
    // there is a body.
    bool typeDonne = false;
    for (const auto &[nom, valeur] : r.entetes) {
        sortie += nom + ": " + valeur + "\r\n";
        typeDonne = typeDonne || nom.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!typeDonne && !r.corps.isEmpty())
        sortie += "Content-Type: application/json; charset=utf-8\r\n";
    // Sent even for an empty body: the connection stays open, and the length is what tells the
    // client where the answer ends.
    sortie += "Content-Length: " + QByteArray::number(r.corps.size()) + "\r\n\r\n";
    sortie += r.corps;
    socket->write(sortie);
}

// --- Dispatch --------------------------------------------------------------------------------

ServeurTest::Reponse ServeurTest::traiter(const QByteArray &methode, const QByteArray &cible,
    const QMap<QString, QString> &entetes, const QByteArray &corpsBrut, QString *utilisateur)
{
    const qsizetype q = cible.indexOf('?');
    const QString chemin = QUrl::fromPercentEncoding(q < 0 ? cible : cible.left(q));
    const auto parametres = q < 0 ? QList<QPair<QString, QString>>() : decoderRequete(cible.mid(q + 1));

    // The key is checked before the body is read, so a request without it is refused whatever it
    // contains.
    if (entetes.value(QStringLiteral("apikey")) != cle())
        return reponseJson(401, Json{{"message", "Invalid API key"}, {"hint", "Double check your API key."}});

    // The nesting of the body is read before it is parsed, without
    // recursion: nothing walks a body nested deeper than a row may be (a
    // request holds a list of rows, one level more). Refused, it leaves
    // every row as it was and the server serves on.
    const int profondeurMax = contrat::kProfondeur + 1;
    if (contrat::profondeurBrute(std::string_view(corpsBrut.constData(), size_t(corpsBrut.size())), profondeurMax)
        > profondeurMax)
        return reponseErreur({QStringLiteral("P0001"), contrat::messageProfondeur(), {}, {}, 400});
    Json corps;
    // A blank body is allowed and leaves corps null, as for reads and sign-outs.
    if (!corpsBrut.trimmed().isEmpty()) {
        try {
            corps = json::decoder(corpsBrut.toStdString());
        } catch (const ErreurDecodage &) {
            return reponseErreur({QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"), {}, {}, 400});
        }
    }

    QString jeton = entetes.value(QStringLiteral("authorization"));
    if (jeton.startsWith(QStringLiteral("Bearer "), Qt::CaseInsensitive))
        jeton = jeton.mid(7).trimmed();
    // A client with nobody signed in sends the public key as its bearer token; that means no user,
    // not a bad token.
    if (jeton == cle())
        jeton.clear();

    // Both prefixes have nine characters, so mid(9) leaves the path within the service. The token
    // is passed unchecked, as several authentication routes must work with an expired one.
    if (chemin.startsWith(QStringLiteral("/auth/v1/")))
        return traiterAuth(methode, chemin.mid(9), parametres, jeton, corps, utilisateur);

    if (chemin.startsWith(QStringLiteral("/rest/v1/"))) {
        QString uid;
        if (!jeton.isEmpty()) {
            // An unknown token or an ended session is "invalid", while one merely past its time is
            // "expired", so a client can tell which case a refresh may cure.
            const auto j = d->jetons.constFind(jeton);
            if (j == d->jetons.constEnd() || !d->sessions.value(j->session).active)
                return reponseErreur({QStringLiteral("PGRST301"), QStringLiteral("JWT invalid"), {}, {}, 401});
            // The expiry second itself already counts as expired.
            if (j->expireA <= secondes())
                return reponseErreur({QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), {}, {}, 401});
            uid = d->sessions.value(j->session).utilisateur;
        }
        *utilisateur = uid;
        return traiterRest(methode, chemin.mid(9), parametres, entetes, corps, uid);
    }
    return reponseJson(404, Json{{"message", "no Route matched with those values"}});
}

ServeurTest::Reponse ServeurTest::traiterAuth(const QByteArray &methode, const QString &chemin,
    const QList<QPair<QString, QString>> &parametres, const QString &jeton, const Json &corps, QString *utilisateur)
{
    // The first value of that name, or an empty text when it is absent.
    auto parametre = [&](const QString &nom) {
        for (const auto &[k, v] : parametres)
            if (k == nom)
                return v;
        return QString();
    };
    // Opens a session and answers with its two tokens, both tied to the same session id, so ending
    // the session disables them together.
    auto nouvelleSession = [&](const Compte &c, int statut = 200) {
        SessionServeur s{uuid(), c.id, true};
        d->sessions.insert(s.id, s);
        const QString acces = aleatoire(24);
        const QString rafraichir = aleatoire(16);
        d->jetons.insert(acces, {s.id, secondes() + dureeJeton});
        d->rafraichissements.insert(rafraichir, s.id);
        *utilisateur = c.id;
        return reponseJson(statut,
            Json{{"access_token", u8(acces)}, {"token_type", "bearer"}, {"expires_in", dureeJeton},
                {"expires_at", secondes() + dureeJeton}, {"refresh_token", u8(rafraichir)}, {"user", userJson(c)}});
    };
    // The session and user of the bearer token, when valid.
    const SessionServeur *session = nullptr;
    // A token that is not valid leaves session null without an error; only the routes that need a
    // signed-in user refuse.
    if (!jeton.isEmpty()) {
        const auto j = d->jetons.constFind(jeton);
        if (j != d->jetons.constEnd() && j->expireA > secondes() && d->sessions.value(j->session).active)
            session = &*d->sessions.constFind(j->session);
    }
    // compte() gives read-only access; the user route needs to change the account in place.
    auto compteModifiable = [&](const QString &id) -> Compte * {
        for (Compte &c : d->comptes)
            if (c.id == id)
                return &c;
        return nullptr;
    };
    // Normalised in the same way as creerCompte stores it, so that lookups and the codes table
    // agree.
    const QString email = json::texte(corps, "email").trimmed().toLower();
    const QString motDePasse = json::texte(corps, "password");

    if (methode == "POST" && chemin == QStringLiteral("signup")) {
        // An anonymous sign-in sends neither an address nor a password; empty
        // ones are a sign-up with nothing typed, refused below.
        if (!corps.contains("email") && !corps.contains("password") && !corps.contains("phone")) {
            if (!anonymesPermis)
                return erreurAuth(
                    422, "anonymous_provider_disabled", QStringLiteral("Anonymous sign-ins are disabled"));
            // The empty address is what marks the account as anonymous.
            const QString id = creerCompte({}, {}, json::carte(corps, "data"));
            return nouvelleSession(*compte(id));
        }
        if (!email.contains(QLatin1Char('@')) || !email.section(QLatin1Char('@'), 1).contains(QLatin1Char('.')))
            return erreurAuth(
                400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
        if (motDePasse.size() < 6)
            return erreurAuth(422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
        if (compte(email))
            return erreurAuth(422, "user_already_exists", QStringLiteral("User already registered"));
        const QString id = creerCompte(email, motDePasse, json::carte(corps, "data"), !confirmationEmail);
        // While the address awaits confirmation the answer holds the user but no tokens, so the
        // client is not signed in.
        if (confirmationEmail) {
            *utilisateur = id;
            return reponseJson(200, userJson(*compte(id)));
        }
        return nouvelleSession(*compte(id));
    }
    if (methode == "POST" && chemin == QStringLiteral("token")) {
        const QString type = parametre(QStringLiteral("grant_type"));
        if (type == QStringLiteral("password")) {
            const Compte *c = compte(email);
            // An unknown address, an anonymous account and a wrong password all get the same
            // answer. The unconfirmed state is told only once the password has matched.
            if (email.isEmpty() || !c || c->anonyme || c->motDePasse != motDePasse)
                return erreurAuth(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
            if (!c->confirme)
                return erreurAuth(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
            return nouvelleSession(*c);
        }
        if (type == QStringLiteral("refresh_token")) {
            const QString ancien = json::texte(corps, "refresh_token");
            // take() removes the token as it reads it, so it is spent even when the checks below
            // refuse. An unknown token gives an empty session id.
            const QString sid = d->rafraichissements.take(ancien);
            const SessionServeur s = d->sessions.value(sid);
            const Compte *c = compte(s.utilisateur);
            if (sid.isEmpty() || !s.active || !c)
                return erreurAuth(
                    400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
            // Rotation: the session goes on with new tokens; the old refresh token is spent.
            const QString acces = aleatoire(24);
            const QString rafraichir = aleatoire(16);
            // The session id does not change. An earlier access token is not withdrawn and runs to
            // its own expiry.
            d->jetons.insert(acces, {sid, secondes() + dureeJeton});
            d->rafraichissements.insert(rafraichir, sid);
            *utilisateur = c->id;
            return reponseJson(200,
                Json{{"access_token", u8(acces)}, {"token_type", "bearer"}, {"expires_in", dureeJeton},
                    {"expires_at", secondes() + dureeJeton}, {"refresh_token", u8(rafraichir)},
                    {"user", userJson(*c)}});
        }
        return erreurAuth(400, "validation_failed", QStringLiteral("unsupported_grant_type"));
    }
    // The code has six digits, padded with zeros (42 becomes "000042"), and lasts 3600 seconds.
    // Asking again replaces the earlier one.
    if (methode == "POST" && (chemin == QStringLiteral("recover") || chemin == QStringLiteral("otp"))) {
        // The same answer whether the address is known or not.
        if (const Compte *c = compte(email); c && !c->anonyme)
            d->codes.insert(email,
                {QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0')),
                    secondes() + 3600});
        return reponseJson(200, Json::object());
    }
    if (methode == "POST" && chemin == QStringLiteral("verify")) {
        const CodeUnique code = d->codes.value(email);
        const Compte *c = compte(email);
        // The test for an empty code matters: with no code pending, a request without a token
        // would otherwise compare equal. Every failure gives one answer.
        if (json::texte(corps, "type") != QStringLiteral("recovery") || !c || code.code.isEmpty()
            || code.code != json::texte(corps, "token") || code.expireA <= secondes())
            return erreurAuth(403, "otp_expired", QStringLiteral("Token has expired or is invalid"));
        // The code works once. It is removed before the session opens.
        d->codes.remove(email);
        return nouvelleSession(*c);
    }
    if (chemin == QStringLiteral("user") && (methode == "GET" || methode == "PUT")) {
        if (!session)
            return erreurAuth(403, "bad_jwt",
                QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired or invalid"));
        Compte *c = compteModifiable(session->utilisateur);
        // The session can outlive its account only if the two were not ended together, so the
        // account is looked up again.
        if (!c)
            return erreurAuth(403, "user_not_found", QStringLiteral("User from sub claim in JWT does not exist"));
        *utilisateur = c->id;
        if (methode == "PUT") {
            if (corps.contains("password")) {
                if (motDePasse.size() < 6)
                    return erreurAuth(
                        422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
                if (motDePasse == c->motDePasse)
                    return erreurAuth(422, "same_password",
                        QStringLiteral("New password should be different from the old password."));
                c->motDePasse = motDePasse;
            }
            // An absent or empty address leaves the current one as it is.
            if (!email.isEmpty()) {
                const Compte *autre = compte(email);
                // Sending one's own address again is accepted; only another account holding it is
                // a conflict.
                if (autre && autre->id != c->id)
                    return erreurAuth(422, "email_exists",
                        QStringLiteral("A user with this email address has already been registered"));
                c->email = email;
                // Giving an address turns an anonymous account into an ordinary one, with the same
                // id and so the same rows.
                c->anonyme = false;
            }
            const Json data = json::carte(corps, "data");
            // Merged key by key: metadata the request does not name is kept.
            for (auto it = data.begin(); it != data.end(); ++it)
                c->metadonnees[it.key()] = it.value();
        }
        return reponseJson(200, userJson(*c));
    }
    if (methode == "POST" && chemin == QStringLiteral("logout")) {
        if (!session)
            return erreurAuth(403, "bad_jwt",
                QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired or invalid"));
        const QString scope = parametre(QStringLiteral("scope"));
        // Copied out, since the loop below goes through the very sessions this pointer refers to.
        const QString moi = session->id;
        const QString uid = session->utilisateur;
        *utilisateur = uid;
        for (auto &s : d->sessions) {
            if (s.utilisateur != uid)
                continue;
            // With this session A and another one B, "others" ends B, "local" ends A and "global"
            // ends both. An unknown scope ends none.
            const bool cetteSession = s.id == moi;
            // Without a scope the service ends every session of the user.
            if ((scope == QStringLiteral("others") && !cetteSession) || scope == QStringLiteral("global")
                || scope.isEmpty() || (scope == QStringLiteral("local") && cetteSession))
                s.active = false;
        }
        return {204, {}, {}};
    }
    // Also reached by a known route called with another method.
    return erreurAuth(404, "not_found", QStringLiteral("Not found"));
}
