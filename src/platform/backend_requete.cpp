// REST requests on the tables and remote procedures.
#include "platform/backend.h"
#include "platform/backend_interne.h"
#include "platform/echeance_appels.h"
#include "base/json_lots.h"
#include "base/lignes_compactes.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace backend_interne {

QString extrait(const QByteArray &corps)
{
    QString t = QString::fromUtf8(corps).trimmed();
    // The length counts UTF-16 units once the blanks at both ends are gone: 300 pass whole, 301
    // become the first 300 and the ellipsis.
    if (t.size() > 300)
        t = t.left(300) + QStringLiteral("…");
    return t;
}

Json decoderReponse(const QByteArray &corps)
{
    // A write answered without a body is a success: it gives null here, which Backend::executer
    // turns into an empty list and rpc returns as it is.
    if (corps.trimmed().isEmpty())
        return Json();
    try {
        return json::decoder(corps.toStdString());
    } catch (const ErreurDecodage &) {
        // The start of the body goes into the message, so that an answer in another format (an
        // HTML page, say) can be recognised from the error alone.
        throw ErreurDecodage(QStringLiteral("Réponse illisible du serveur : ") + extrait(corps));
    }
}

Json decoderEnBloc(const QByteArray &corps)
{
    compact::Ecrivain bloc;
    if (corps.trimmed().isEmpty())
        return bloc.fin();
    // The rows take less room than their text: taken once rather than
    // grown (and copied) a dozen times for a page of rows.
    bloc.reserver(size_t(corps.size()));
    std::optional<size_t> n;
    try {
        json::DecodeurBloc d;
        n = d.decoder(corps.toStdString(), bloc);
    } catch (const ErreurDecodage &) {
        throw ErreurDecodage(QStringLiteral("Réponse illisible du serveur : ") + extrait(corps));
    }
    // No count means the text was read but was not a list, a case kept apart from the unreadable
    // text above. The count itself is not used further.
    if (!n)
        throw ErreurDecodage(QStringLiteral("Réponse inattendue du serveur : ") + extrait(corps));
    return bloc.fin();
}

// A body that cannot be decoded leaves doc null, so its excerpt serves as the message. An empty
// body with status 502 thus gives code "502" and message "Erreur 502 du serveur".
ErreurBackend erreurBackend(int statut, const QByteArray &corps)
{
    Json doc;
    try {
        doc = json::decoder(corps.toStdString());
    } catch (const ErreurDecodage &) {}
    QString code, message, details, hint;
    if (doc.is_object()) {
        if (const Json *c = json::trouver(doc, "code"); c && !c->is_null())
            code = json::enTexte(*c);
        message = json::commeTexte(doc.value("message", Json()));
        details = json::commeTexte(doc.value("details", Json()));
        hint = json::commeTexte(doc.value("hint", Json()));
    } else {
        message = extrait(corps);
    }
    // The code is settled before the message, whose fallback text quotes it. A null code in the
    // body counts as absent.
    if (code.isEmpty())
        code = QStringLiteral("%1").arg(statut, 3, 10, QLatin1Char('0'));
    if (message.isEmpty())
        message = QStringLiteral("Erreur %1 du serveur").arg(code);
    return ErreurBackend(message, code, details, hint, statut);
}

} // namespace backend_interne

using namespace backend_interne;

namespace {

// What is left of a call's bound, for the request it sends now: 0 for none
// (the moment in force then bounds it), at least 1 ms for a bound already
// past (the request is cut at once and fails as late).
int resteMs(const QDeadlineTimer &echeance)
{
    // Tested first because remainingTime() is -1 for a deadline that never ends, which the clamp
    // below would turn into a bound of 1 ms.
    if (echeance.isForever())
        return 0;
    return int(std::clamp<qint64>(echeance.remainingTime(), 1, std::numeric_limits<int>::max()));
}

// The number of rows a read matched in all, from its "Content-Range"
// ("0-999/200000", "*/0"); -1 when unknown ("0-999/*") or not given.
qint64 totalDe(const QList<QPair<QByteArray, QByteArray>> &entetes)
{
    for (const auto &[nom, valeur] : entetes) {
        if (nom.compare("content-range", Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype barre = valeur.lastIndexOf('/');
        bool ok = false;
        const qint64 n = barre < 0 ? -1 : valeur.mid(barre + 1).trimmed().toLongLong(&ok);
        return ok && n >= 0 ? n : -1;
    }
    return -1;
}

// A value of a filter as the REST layer reads it.
QString valeurFiltre(const Json &v)
{
    // A text goes out bare, without the quotes its JSON form would have; elementListe adds quotes
    // itself where a list needs them.
    return v.is_string() ? json::commeTexte(v) : json::enTexte(v);
}

// A member of an in.(…) list: quoted when it holds a character of the list
// syntax or a blank (the REST layer trims an unquoted member, so " Awa" or
// "Awa<TAB>" would be looked up as "Awa").
QString elementListe(const Json &v)
{
    QString t = valeurFiltre(v);
    static const QString speciaux = QStringLiteral(",()\"\\:");
    // An empty text has no character to trigger the quoting below. Left bare, a list holding just
    // that text would be sent as in.(), the same as an empty list.
    bool quoter = t.isEmpty();
    for (QChar c : t)
        if (speciaux.contains(c) || c.isSpace())
            quoter = true;
    if (!quoter)
        return t;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would be doubled too. The text a"b becomes "a\"b" with its surrounding quotes.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The column list without blanks (outside quoted names).
QString compacter(const QString &colonnes)
{
    QString r;
    bool quote = false;
    for (QChar c : colonnes) {
        // A doubled quote inside a quoted name flips the state twice and so leaves it unchanged.
        // "id, nom" becomes "id,nom", while blanks within a quoted name stay.
        if (c == QLatin1Char('"'))
            quote = !quote;
        if (!quote && c.isSpace())
            continue;
        r += c;
    }
    return r;
}

// Commas, parentheses and stars stay bare because they belong to the syntax of column lists and
// in.(…). The result is plain ASCII, so callers can pass it through fromLatin1 without loss.
QByteArray encoder(const QString &t)
{
    // Every reserved character is escaped, "+" included (a decoder may read
    // it as a space, which would change a time zone offset).
    return QUrl::toPercentEncoding(t, QByteArrayLiteral(",()*"));
}

} // namespace

// --- The builder -------------------------------------------------------------------

Requete::Requete(Backend *backend, QString table) : m_backend(backend)
{
    m_d.table = std::move(table);
}

// A later call replaces the columns of an earlier one. On a write, having columns at all is what
// makes Backend::executer ask for the rows back.
Requete &Requete::select(const QString &colonnes)
{
    m_d.colonnes = compacter(colonnes);
    return *this;
}

// Filters add up, even on one column: gte() then lt() on the same column sends both and selects an
// interval.
Requete &Requete::filtre(const QString &colonne, const QString &operation)
{
    m_d.filtres.append({colonne, operation});
    return *this;
}

Requete &Requete::eq(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("eq.") + valeurFiltre(v));
}
Requete &Requete::neq(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("neq.") + valeurFiltre(v));
}
Requete &Requete::gt(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("gt.") + valeurFiltre(v));
}
Requete &Requete::gte(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("gte.") + valeurFiltre(v));
}
Requete &Requete::lt(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("lt.") + valeurFiltre(v));
}
Requete &Requete::lte(const QString &c, const Json &v)
{
    return filtre(c, QStringLiteral("lte.") + valeurFiltre(v));
}

// A list of "a" and "b,c" gives in.(a,"b,c"). An empty list, or a value that is not a list, gives
// in.(), which matches no row.
Requete &Requete::in(const QString &c, const Json &valeurs)
{
    QStringList elements;
    if (valeurs.is_array())
        for (const Json &v : valeurs)
            elements << elementListe(v);
    return filtre(c, QStringLiteral("in.(") + elements.join(QLatin1Char(',')) + QLatin1Char(')'));
}

Requete &Requete::estNul(const QString &c, bool nul)
{
    return filtre(c, nul ? QStringLiteral("is.null") : QStringLiteral("not.is.null"));
}

// Calls add up, the first being the main sort key. The place of nulls is spelled out because
// PostgreSQL would otherwise put them first in a descending order.
Requete &Requete::order(const QString &c, bool croissant, bool videsEnPremier)
{
    m_d.ordres << c + (croissant ? QStringLiteral(".asc") : QStringLiteral(".desc"))
            + (videsEnPremier ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    return *this;
}

Requete &Requete::range(qint64 de, qint64 a)
{
    m_d.decalage = de;
    // Both ends count: range(1000, 1999) gives offset 1000 and limit 1000. An end before the start
    // gives limit 0 rather than a negative one. This replaces the value of an earlier limit().
    m_d.limite = std::max<qint64>(0, a - de + 1);
    return *this;
}

Requete &Requete::limit(qint64 n)
{
    m_d.limite = n;
    return *this;
}

Requete &Requete::insert(const Json &lignes)
{
    m_d.verbe = Verbe::Inserer;
    m_d.corps = lignes;
    // Undoes an earlier upsert() on the same builder. A conflict key left from it has no effect,
    // since it is read only when upsert is set.
    m_d.upsert = false;
    return *this;
}

Requete &Requete::upsert(const Json &lignes, Doublons doublons, const QString &surConflit)
{
    // An upsert is sent as an insertion; the Prefer header and the on_conflict parameter are what
    // set it apart.
    m_d.verbe = Verbe::Inserer;
    m_d.corps = lignes;
    m_d.upsert = true;
    m_d.doublons = doublons;
    m_d.surConflit = compacter(surConflit);
    return *this;
}

Requete &Requete::update(const Json &valeurs)
{
    m_d.verbe = Verbe::MettreAJour;
    m_d.corps = valeurs;
    return *this;
}

Requete &Requete::delaiTransfert(int ms)
{
    // Only stored here: the time starts to run when Backend::executer is entered, so a builder may
    // be kept for a while before it is run.
    m_d.delaiTransfertMs = ms;
    return *this;
}

Requete &Requete::supprimer()
{
    m_d.verbe = Verbe::Supprimer;
    return *this;
}

Backend *Requete::client() const
{
    // The constructor takes a Backend and nothing else sets the pointer, so the cast is exact.
    // QPointer turns null when the object is destroyed, which the callers test.
    return static_cast<Backend *>(m_backend.data());
}

namespace {
// What a request whose client is gone answers: the connection was cut, as
// for a request under way when its client goes.
QCoro::Task<Json> clientParti()
{
    throw ErreurReseau(QStringLiteral("Connexion fermée"), ErreurReseau::Genre::Coupure);
    // Not reached, but it makes this function a coroutine: the exception is then kept in the task
    // and comes out where the caller awaits it, like the errors of Backend::executer.
    co_return Json();
}
} // namespace

QCoro::Task<Json> Requete::executer() const
{
    Backend *b = client();
    // m_d is copied into the parameter of the coroutine during this call, so the builder may be a
    // temporary that ends before the answer comes.
    return b ? b->executer(m_d, false) : clientParti();
}

Requete &Requete::enBloc()
{
    m_d.enBloc = true;
    return *this;
}
// The rows are not counted here: the flag makes Backend::executer ask for a single object, and the
// service itself refuses any other number of rows.
QCoro::Task<Json> Requete::single() const
{
    Backend *b = client();
    return b ? b->executer(m_d, true) : clientParti();
}

namespace {
// Takes an ordinary list so that no row is a plain null instead of an error. Two rows or more
// raise the same code and status as single() gets from the service, so callers can handle both
// alike.
QCoro::Task<Json> unOuAucun(QCoro::Task<Json> liste)
{
    const Json lignes = co_await std::move(liste);
    if (!lignes.is_array() || lignes.empty())
        co_return Json();
    if (lignes.size() > 1)
        throw ErreurBackend(QStringLiteral("JSON object requested, multiple (or no) rows returned"),
            QStringLiteral("PGRST116"), QStringLiteral("The result contains %1 rows").arg(lignes.size()), {}, 406);
    co_return lignes[0];
}
} // namespace

QCoro::Task<Json> Requete::maybeSingle() const
{
    Backend *b = client();
    return unOuAucun(b ? b->executer(m_d, false) : clientParti());
}

// --- Running them ----------------------------------------------------------------------

QCoro::Task<Json> Backend::executer(Requete::Donnees d, bool objetUnique, qint64 *total)
{
    // Counted from here, the refresh a stale token needs first included.
    const QDeadlineTimer echeance = EcheanceAppels::pour(d.delaiTransfertMs);
    // The bound is put in force only while jetonFrais() starts, up to its first wait. portee is
    // gone before the co_await below suspends, so other calls made on the thread meanwhile do not
    // inherit this bound.
    QCoro::Task<> jeton = [&] {
        const EcheanceAppels portee(echeance);
        return jetonFrais();
    }();
    co_await std::move(jeton);

    QList<QPair<QString, QString>> parametres;
    const bool lecture = d.verbe == Requete::Verbe::Lire;
    // A read without select() asks for all columns; a write without it sends no select parameter
    // and gets no rows back.
    if (d.colonnes)
        parametres.append({QStringLiteral("select"), *d.colonnes});
    else if (lecture)
        parametres.append({QStringLiteral("select"), QStringLiteral("*")});
    for (const auto &f : d.filtres)
        parametres.append(f);
    if (!d.ordres.isEmpty())
        parametres.append({QStringLiteral("order"), d.ordres.join(QLatin1Char(','))});
    if (d.decalage)
        parametres.append({QStringLiteral("offset"), QString::number(*d.decalage)});
    if (d.limite)
        parametres.append({QStringLiteral("limit"), QString::number(*d.limite)});
    if (d.upsert && !d.surConflit.isEmpty())
        parametres.append({QStringLiteral("on_conflict"), d.surConflit});
    if (d.verbe == Requete::Verbe::Inserer && d.corps.is_array()) {
        // Rows of one request may carry different columns: name them all,
        // so every row is written with the union (missing values are null).
        QStringList colonnes;
        // The rows {a: 1} and {a: 2, b: 3} give columns=a,b, in the order the names are first met.
        // Elements that are not maps are passed over.
        for (const Json &l : d.corps)
            if (l.is_object())
                for (auto it = l.begin(); it != l.end(); ++it)
                    if (!colonnes.contains(qs(it.key())))
                        colonnes << qs(it.key());
        if (!colonnes.isEmpty())
            parametres.append({QStringLiteral("columns"), colonnes.join(QLatin1Char(','))});
    }

    QByteArray requete;
    // Names and values are escaped one by one, so the "=" and "&" added here are the only bare
    // ones. A filter reads as ?select=id,nom&id=eq.7.
    for (const auto &[nom, valeur] : parametres) {
        requete += requete.isEmpty() ? "?" : "&";
        requete += encoder(nom) + '=' + encoder(valeur);
    }

    QList<QPair<QByteArray, QByteArray>> entetes;
    const QByteArray schema = m_reglages.schema.toUtf8();
    // The REST layer takes the schema from Accept-Profile for a read and from Content-Profile for
    // a request that writes.
    entetes.append({lecture ? QByteArrayLiteral("Accept-Profile") : QByteArrayLiteral("Content-Profile"), schema});
    entetes.append({QByteArrayLiteral("Accept"),
        objetUnique ? QByteArrayLiteral("application/vnd.pgrst.object+json") : QByteArrayLiteral("application/json")});
    QByteArray methode = "GET";
    QByteArray corps;
    if (lecture && total)
        entetes.append({QByteArrayLiteral("Prefer"), QByteArrayLiteral("count=exact")});
    if (!lecture) {
        QByteArrayList prefer;
        prefer << (d.colonnes ? QByteArrayLiteral("return=representation") : QByteArrayLiteral("return=minimal"));
        if (d.upsert)
            prefer << (d.doublons == Requete::Doublons::Ignorer ? QByteArrayLiteral("resolution=ignore-duplicates")
                                                                : QByteArrayLiteral("resolution=merge-duplicates"));
        // Goes with the columns parameter: a column missing from one row but named by another
        // takes its default value in the database.
        if (d.verbe == Requete::Verbe::Inserer && d.corps.is_array())
            prefer << QByteArrayLiteral("missing=default");
        entetes.append({QByteArrayLiteral("Prefer"), prefer.join(',')});
        methode = d.verbe == Requete::Verbe::Inserer ? QByteArrayLiteral("POST")
            : d.verbe == Requete::Verbe::MettreAJour ? QByteArrayLiteral("PATCH")
                                                     : QByteArrayLiteral("DELETE");
        // A deletion sends no body, even when an earlier insert() or update() on the builder left
        // one in d.
        if (d.verbe != Requete::Verbe::Supprimer)
            corps = QByteArray::fromStdString(json::encoder(d.corps));
    }

    // What remains is computed after the token step: of a bound of 10000 ms, a refresh that took
    // 3000 leaves 7000 for this request.
    const Reponse r = co_await envoyer(methode,
        QStringLiteral("/rest/v1/") + QString::fromLatin1(encoder(d.table)) + QString::fromLatin1(requete), entetes,
        corps, resteMs(echeance));
    if (r.statut >= 300)
        throw erreurBackend(r.statut, r.corps);
    // Set only once the status is known to be good: a refused request throws above and leaves the
    // caller's variable as it was.
    if (total)
        *total = totalDe(r.entetes);
    // A single object is not a list of rows, so it takes the ordinary path even when enBloc() was
    // called.
    if (d.enBloc && !objetUnique)
        co_return decoderEnBloc(r.corps);
    Json resultat = decoderReponse(r.corps);
    if (objetUnique)
        co_return resultat;
    // The empty body of a write without select() arrives here as null; callers get a list in
    // either case.
    if (resultat.is_null())
        co_return Json::array();
    if (!resultat.is_array())
        throw ErreurDecodage(QStringLiteral("Réponse inattendue du serveur : ") + extrait(r.corps));
    co_return resultat;
}

// Same course as executer(): one bound covers the token step and the call. The result is given as
// decoded, with no check of its shape, since a procedure may return any JSON value.
QCoro::Task<Json> Backend::rpc(QString nom, Json parametres, int delaiTransfertMs)
{
    const QDeadlineTimer echeance = EcheanceAppels::pour(delaiTransfertMs);
    QCoro::Task<> jeton = [&] {
        const EcheanceAppels portee(echeance);
        return jetonFrais();
    }();
    co_await std::move(jeton);
    QList<QPair<QByteArray, QByteArray>> entetes;
    entetes.append({QByteArrayLiteral("Content-Profile"), m_reglages.schema.toUtf8()});
    entetes.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    // Arguments are built before the co_await: GCC 12 destroys temporaries
    // of a co_await expression twice when the awaited task throws.
    const QString chemin = QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(encoder(nom));
    // The parameters travel as one JSON map in the body, so a null is sent as {}, a call without
    // arguments.
    const QByteArray corps =
        QByteArray::fromStdString(json::encoder(parametres.is_null() ? Json::object() : parametres));
    const Reponse r = co_await envoyer(QByteArrayLiteral("POST"), chemin, entetes, corps, resteMs(echeance));
    if (r.statut >= 300)
        throw erreurBackend(r.statut, r.corps);
    co_return decoderReponse(r.corps);
}
