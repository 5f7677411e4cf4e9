// The three lists of operations, one row of the store per operation. Memory
// holds each list as shared, never copied, operations; a change writes only
// the rows it adds or removes (and the list's row count) in one transaction,
// then memory follows.
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/lignes_compactes.h"
#include "core/horsligne_etat.h"
#include "core/horsligne_interne.h"
#include "platform/preferences.h"

#include <QHash>
#include <algorithm>

namespace horsligne::listes {

namespace {

const QStringList &noms()
{
    static const QStringList n = {QStringLiteral("file"), QStringLiteral("echecs"), QStringLiteral("envoyes")};
    return n;
}

struct EtatListe
{
    bool existe = false;
    // Still kept as one text by an earlier version (its move to rows
    // failed): the next change writes the whole list as rows.
    bool ancien = false;
    // The stored text is not a list of maps: reads throw, replacing the
    // whole list still works.
    std::optional<QString> illisible;
    Entrees entrees;
};

struct Memoire
{
    bool charge = false;
    QHash<QString, EtatListe> listes;
};

Memoire &mem()
{
    static Memoire m;
    return m;
}

QString opidDe(const Json &op)
{
    const Json *o = json::trouver(op, "opid");
    return o && o->is_string() ? qs(o->get_ref<const std::string &>()) : QString();
}

QByteArray texte(const Json &op)
{
    const std::string t = json::encoder(op);
    return QByteArray(t.data(), qsizetype(t.size()));
}

// The operations of a list kept as one text; throws ErreurDecodage when
// it is not a list of maps.
Entrees depuisTexte(const QString &t)
{
    const Json v = json::decoder(t);
    Entrees out;
    if (v.is_null())
        return out;
    if (!v.is_array())
        throw ErreurDecodage(QStringLiteral("liste attendue"));
    qint64 rang = 0;
    for (const Json &e : v) {
        if (!e.is_object())
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
        out.push_back({rang++, std::make_shared<const Json>(e)});
    }
    return out;
}

// The row of one operation, stored with its checksum.
Preferences::ChangementLignes::Ajout ligneDe(const QString &nom, const Entree &e)
{
    QByteArray t = texte(*e.op);
    const quint64 s = horsligne::etat::somme(nom, std::string_view(t.constData(), size_t(t.size())));
    return {nom, e.rang, opidDe(*e.op), std::move(t), s};
}

void ajouterLignes(Preferences::ChangementLignes &c, const QString &nom, const Entrees &entrees)
{
    c.ajouts.reserve(c.ajouts.size() + qsizetype(entrees.size()));
    for (const Entree &e : entrees)
        c.ajouts.append(ligneDe(nom, e));
}

const QString kModifiee = QStringLiteral(
    "Opération modifiée hors de Nuvra ou abîmée sur le disque : elle n'a pas été envoyée. Vérifie son texte "
    "enregistré ci-dessous, puis saisis-la de nouveau si elle manque.");
const QString kIllisible = QStringLiteral(
    "Opération illisible dans la copie locale (%1) : elle n'a pas été envoyée. Vérifie son texte enregistré "
    "ci-dessous, puis saisis-la de nouveau si elle manque.");

// A row of a list read from the store: its operation, or why it cannot be
// trusted. A row stored without a checksum by an earlier version is read
// as it is, and gets its checksum (somme) when it reads; once the store has
// them all, a row without one cannot be trusted.
struct RangeeLue
{
    std::shared_ptr<const Json> op;
    QString raison;
    quint64 somme = 0;
};

RangeeLue lireRangee(const QString &nom, const Preferences::LigneLue &l, bool sommeExigee)
{
    RangeeLue r;
    r.somme = horsligne::etat::somme(nom, l.valeur);
    // In a store whose rows all got their checksum, one without it had it
    // taken away: as edited.
    if ((l.somme && *l.somme != r.somme) || (!l.somme && sommeExigee)) {
        r.raison = kModifiee;
        return r;
    }
    Json op;
    try {
        op = json::decoder(std::string(l.valeur));
    } catch (const ErreurDecodage &) {
        r.raison = kIllisible.arg(QStringLiteral("ce n'est pas un texte JSON complet"));
        return r;
    }
    if (!op.is_object()) {
        r.raison = kIllisible.arg(QStringLiteral("ce n'est pas une opération"));
        return r;
    }
    r.op = std::make_shared<const Json>(std::move(op));
    return r;
}

} // namespace

Json abimee(std::string_view stocke, const QString &raison)
{
    Json op = Json::object();
    op["abimee"] = true;
    op["erreur"] = u8(raison);
    op["code"] = "abimee";
    op["refuse_le"] = u8(horsligne::interne::momentIso(Horloge::epochMs()));
    // Kept as stored: invalid UTF-8 is written with replacement characters.
    op["texte_stocke"] = std::string(stocke);
    // Whose it was, when the stored text still says it: only that account
    // may remove it from the refused ones.
    try {
        const Json lu = json::decoder(std::string(stocke));
        if (const Json *u = lu.is_object() ? json::trouver(lu, "utilisateur") : nullptr; u && u->is_string())
            op["utilisateur"] = *u;
    } catch (...) {}
    return op;
}

bool estAbimee(const Json &op)
{
    const Json *a = json::trouver(op, "abimee");
    return a && a->is_boolean() && a->get<bool>();
}

namespace {

void charger()
{
    auto &m = mem();
    if (m.charge)
        return;
    auto &p = Preferences::instance();
    Preferences::ChangementLignes migration;
    // Rows that cannot be trusted (a checksum that does not match, a text
    // that does not read): each leaves its list, and a pending or refused
    // one joins the refused list as its stored text and the reason, where
    // the person sees it; the rest of its list goes on. A sent one is only
    // dropped: the server has it, and the copy downloaded again holds it.
    struct Abimee
    {
        QString liste;
        qint64 rang = 0;
        Json remplacante;
    };
    std::vector<Abimee> abimees;
    const bool sommesExigees = horsligne::etat::sommesExigees();
    for (const QString &nom : noms()) {
        EtatListe e;
        try {
            if (p.nombreLignes(nom)) {
                e.existe = true;
                p.parcourirLignes(nom, [&](const Preferences::LigneLue &l) {
                    RangeeLue r = lireRangee(nom, l, sommesExigees);
                    if (!r.op) {
                        qWarning("Opération abîmée retirée de la liste %s (rang %lld)", qPrintable(nom), l.rang);
                        abimees.push_back({nom, l.rang, abimee(l.valeur, r.raison)});
                        return;
                    }
                    if (!l.somme)
                        migration.sommesLignes.append({nom, l.rang, r.somme});
                    e.entrees.push_back({l.rang, std::move(r.op)});
                });
            } else if (const auto t = p.texte(nom)) {
                e.existe = true;
                e.entrees = depuisTexte(*t);
                e.ancien = true;
                migration.videes.append(nom);
                ajouterLignes(migration, nom, e.entrees);
                migration.nombres.append({nom, qint64(e.entrees.size())});
            }
        } catch (const ErreurDecodage &x) {
            e.entrees.clear();
            e.illisible = x.message();
        }
        m.listes.insert(nom, std::move(e));
    }
    m.charge = true;
    QStringList reparees;
    if (!abimees.empty()) {
        const QString nomEchecs = QStringLiteral("echecs");
        EtatListe &echecs = m.listes[nomEchecs];
        // Refused ones whose list could not be read at all stay unread.
        const bool versEchecs = !echecs.illisible;
        Entrees ajoutees;
        qint64 suivant = echecs.entrees.empty() ? 0 : echecs.entrees.back().rang + 1;
        for (const Abimee &a : abimees) {
            if (a.liste == nomEchecs && !versEchecs)
                continue;
            migration.retraits.append({a.liste, a.rang});
            if (!reparees.contains(a.liste))
                reparees.append(a.liste);
            if (a.liste == QLatin1String("envoyes") || !versEchecs)
                continue;
            ajoutees.push_back({suivant++, std::make_shared<const Json>(a.remplacante)});
        }
        if (!ajoutees.empty()) {
            ajouterLignes(migration, nomEchecs, ajoutees);
            echecs.entrees.insert(echecs.entrees.end(), ajoutees.begin(), ajoutees.end());
            echecs.existe = true;
            if (!reparees.contains(nomEchecs))
                reparees.append(nomEchecs);
        }
        for (const QString &nom : reparees)
            if (!migration.videes.contains(nom))
                migration.nombres.append({nom, qint64(m.listes[nom].entrees.size())});
    }
    if (migration.videes.isEmpty() && reparees.isEmpty() && migration.sommesLignes.isEmpty())
        return;
    // The lists of an earlier version move to rows together, and the rows
    // that cannot be trusted leave theirs, in one transaction; rows stored
    // without a checksum get theirs in it (undone by a crash of the
    // machine, that is done again at the next start). When the store
    // refuses, they stay as they were, and the next change of each list
    // changed in memory writes it whole.
    migration.durable = !migration.videes.isEmpty() || !reparees.isEmpty();
    try {
        p.ecrireLignes(migration);
        for (const QString &nom : migration.videes)
            m.listes[nom].ancien = false;
    } catch (const Erreur &x) {
        for (const QString &nom : reparees)
            m.listes[nom].ancien = true;
        qWarning("Listes d'opérations laissées telles qu'elles étaient stockées : %s", qPrintable(x.texte()));
    }
}

EtatListe &etatDe(const QString &nom)
{
    charger();
    return mem().listes[nom];
}

// The entry of that rank (entries are kept in rank order).
template<typename Liste> auto trouver(Liste &entrees, qint64 rang)
{
    const auto it =
        std::lower_bound(entrees.begin(), entrees.end(), rang, [](const Entree &x, qint64 r) { return x.rang < r; });
    return it != entrees.end() && it->rang == rang ? it : entrees.end();
}

bool estListeDeCartes(const Json &v)
{
    return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json &e) { return e.is_object(); });
}

} // namespace

bool estListe(const QString &cle)
{
    return noms().contains(cle);
}

} // namespace horsligne::listes

quint64 horsligne::etat::somme(const QString &cle, std::string_view octets)
{
    const QByteArray nom = cle.toUtf8();
    return compact::somme(octets.data(), octets.size(), compact::marqueDe({nom.constData(), size_t(nom.size())}));
}

bool horsligne::etat::sommesExigees()
{
    auto &p = Preferences::instance();
    if (p.sommesPartout())
        return true;
    Preferences::ChangementLignes c;
    try {
        for (const QString &cle : p.textesSansSomme()) {
            std::optional<quint64> s;
            if (const auto t = p.texteUtf8(cle, s); t && !s)
                c.sommesTextes.append({cle, somme(cle, *t)});
        }
        for (const QString &nom : listes::noms())
            if (p.nombreLignes(nom))
                p.parcourirLignes(nom, [&](const Preferences::LigneLue &l) {
                    if (!l.somme)
                        c.sommesLignes.append({nom, l.rang, somme(nom, l.valeur)});
                });
        c.sommesPartout = true;
        p.ecrireLignes(c);
    } catch (const Erreur &x) {
        // Tried again at the next reading; meanwhile rows without a
        // checksum are read as an earlier version's.
        qWarning("Sommes de contrôle non données au stockage : %s", qPrintable(x.texte()));
    }
    return false;
}

namespace horsligne::listes {

const Entrees &entrees(const QString &nom)
{
    const EtatListe &e = etatDe(nom);
    if (e.illisible)
        throw ErreurDecodage(*e.illisible);
    return e.entrees;
}

bool existe(const QString &nom)
{
    return etatDe(nom).existe;
}

Json enJson(const QString &nom)
{
    const Entrees &e = entrees(nom);
    if (!existe(nom))
        return Json();
    Json out = Json::array();
    for (const Entree &x : e)
        out.push_back(*x.op);
    return out;
}

std::optional<size_t> position(const Entrees &entrees, const Json &op)
{
    const Json *opid = json::trouver(op, "opid");
    const bool parOpid = opid && !opid->is_null();
    for (size_t i = 0; i < entrees.size(); ++i) {
        const Json &autre = *entrees[i].op;
        const Json *o = json::trouver(autre, "opid");
        if (parOpid ? o && *o == *opid : autre == op)
            return i;
    }
    return std::nullopt;
}

void oublier()
{
    mem() = Memoire();
}

void oublier(const QString &nom)
{
    // Every list is loaded again: a move from an earlier version's format
    // concerns the three at once.
    Q_UNUSED(nom);
    oublier();
}

Lot::Change &Lot::change(const QString &liste)
{
    for (auto &[nom, c] : m_listes)
        if (nom == liste)
            return c;
    m_listes.append({liste, Change()});
    return m_listes.back().second;
}

void Lot::ajouter(const QString &liste, Json op)
{
    change(liste).derriere.push_back(std::make_shared<const Json>(std::move(op)));
}

void Lot::ajouterDevant(const QString &liste, std::vector<Json> ops)
{
    auto &d = change(liste).devant;
    for (Json &op : ops)
        d.push_back(std::make_shared<const Json>(std::move(op)));
}

void Lot::retirer(const QString &liste, qint64 rang)
{
    change(liste).retraits.push_back(rang);
}

void Lot::vider(const QString &liste)
{
    Change &c = change(liste);
    c = Change();
    c.vider = true;
}

void Lot::valeur(const QString &cle, const Json &v)
{
    if (estListe(cle) && estListeDeCartes(v)) {
        vider(cle);
        for (const Json &op : v)
            ajouter(cle, op);
        return;
    }
    // A plain value, or, under a list's key, something that is not a list
    // of operations: kept as the text it is (reading that list then fails
    // as it did when every list was one text).
    m_listes.erase(std::remove_if(m_listes.begin(), m_listes.end(), [&cle](const auto &l) { return l.first == cle; }),
        m_listes.end());
    m_textes.append({cle, QString::fromStdString(json::encoder(v))});
}

void Lot::appliquer()
{
    charger();
    auto &m = mem();
    // A list whose rows the store may not hold as memory does (an earlier
    // version's text, a repair the store refused) is written whole with the
    // first change of any list: a move from one list to another never leaves
    // an operation in neither.
    for (const QString &nom : noms())
        if (m.listes[nom].ancien && !m.listes[nom].illisible
            && std::none_of(m_textes.begin(), m_textes.end(), [&nom](const auto &t) { return t.first == nom; }))
            change(nom);
    Preferences::ChangementLignes c;
    struct Prevu
    {
        EtatListe *etat;
        const Change *change;
        Entrees devant, derriere;
    };
    std::vector<Prevu> prevus;
    for (const auto &[nom, ch] : m_listes) {
        EtatListe &e = m.listes[nom];
        if (e.illisible && !ch.vider)
            throw ErreurDecodage(*e.illisible);
        Prevu p{&e, &ch, {}, {}};
        const Entrees vide;
        const Entrees &base = ch.vider || e.illisible ? vide : e.entrees;
        const qint64 premier = base.empty() ? 0 : base.front().rang;
        const qint64 suivant = base.empty() ? 0 : base.back().rang + 1;
        for (size_t i = 0; i < ch.devant.size(); ++i)
            p.devant.push_back({premier - qint64(ch.devant.size() - i), ch.devant[i]});
        for (size_t i = 0; i < ch.derriere.size(); ++i)
            p.derriere.push_back({suivant + qint64(i), ch.derriere[i]});
        qint64 restants = 0;
        const bool complet = ch.vider || e.ancien || e.illisible;
        if (complet) {
            // Written whole: only for a list replaced, or one still in an
            // earlier version's format.
            c.videes.append(nom);
            for (const Entree &x : base)
                if (std::find(ch.retraits.begin(), ch.retraits.end(), x.rang) == ch.retraits.end()) {
                    c.ajouts.append(ligneDe(nom, x));
                    ++restants;
                }
        } else {
            // Only the rows that change: the cost does not grow with the list.
            restants = qint64(base.size());
            for (const qint64 rang : ch.retraits)
                if (trouver(base, rang) != base.end()) {
                    c.retraits.append({nom, rang});
                    --restants;
                }
        }
        ajouterLignes(c, nom, p.devant);
        ajouterLignes(c, nom, p.derriere);
        c.nombres.append({nom, restants + qint64(p.devant.size() + p.derriere.size())});
        prevus.push_back(std::move(p));
    }
    c.textes = m_textes;
    c.durable = m_durable;
    const bool texteDeListe =
        std::any_of(m_textes.begin(), m_textes.end(), [](const auto &t) { return estListe(t.first); });
    for (const auto &[cle, t] : m_textes)
        if (estListe(cle))
            c.videes.append(cle);
    Preferences::instance().ecrireLignes(c);

    // The store kept it: memory follows.
    for (Prevu &p : prevus) {
        EtatListe &e = *p.etat;
        if (p.change->vider || e.illisible)
            e.entrees.clear();
        for (const qint64 rang : p.change->retraits)
            if (const auto it = trouver(e.entrees, rang); it != e.entrees.end())
                e.entrees.erase(it);
        e.entrees.insert(
            e.entrees.begin(), std::make_move_iterator(p.devant.begin()), std::make_move_iterator(p.devant.end()));
        e.entrees.insert(
            e.entrees.end(), std::make_move_iterator(p.derriere.begin()), std::make_move_iterator(p.derriere.end()));
        e.existe = true;
        e.ancien = false;
        e.illisible.reset();
    }
    if (texteDeListe)
        oublier();
}

} // namespace horsligne::listes
