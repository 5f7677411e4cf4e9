/*
 * Builds receipts, renders documents as plain text and prepares their archive rows. recu()
 * assembles the blocks and the archive details from its parameters; _ligneArchive() turns such a
 * document into a JSON row and calls texte() when no stored text is given. Bold and red travel as
 * marks at the start of a cell or note, which the plain text strips. The signed-in account, read
 * through a replaceable source or else the backend, supplies both the cashier's name and the row's
 * creator.
 */
#include "documents/recu.h"

#include "base/contact.h"
#include "base/erreurs.h"
#include "base/horloge.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

const QChar kGras(0x00A7); // §
const QChar kRouge(0x00A4); // ¤

// Created at its first use, so a source can be set even while other statics are being initialised.
// The reference lets definirCompteConnecte() replace it.
std::function<std::optional<Utilisateur>()> &sourceCompte()
{
    static std::function<std::optional<Utilisateur>()> s;
    return s;
}

// A row value as it prints: absent or null give the empty text.
std::optional<QString> nonVideRecu(const QString &t)
{
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

void ajouterLigne(QString &sortie, const QString &ligne)
{
    sortie += ligne;
    sortie += QLatin1Char('\n');
}

} // namespace

// ---------------------------------------------------------------------------
// Mark-up

bool recu::_estGras(const QString &t)
{
    // The two marks may come in either order: "§¤Total" and "¤§Total" are both bold and red,
    // "¤Total" is red only. A sign further in is ordinary text.
    return t.startsWith(kGras) || (t.size() >= 2 && t[0] == kRouge && t[1] == kGras);
}

bool recu::_estRouge(const QString &t)
{
    return t.startsWith(kRouge) || (t.size() >= 2 && t[0] == kGras && t[1] == kRouge);
}

QString recu::sansMarque(const QString &t)
{
    // Stops at the first other character: "§¤12 § 3" gives "12 § 3".
    qsizetype i = 0;
    while (i < t.size() && (t[i] == kGras || t[i] == kRouge))
        ++i;
    return t.mid(i);
}

QString recu::rouge(const QString &t)
{
    // The result can still go through ligneTotal(): "¤5" becomes "§¤5", which reads as bold and
    // red.
    return kRouge + t;
}

QStringList recu::ligneTotal(const QStringList &cellules, bool enRouge)
{
    const QString marque = enRouge ? QString(kGras) + kRouge : QString(kGras);
    QStringList r;
    r.reserve(cellules.size());
    for (const QString &c : cellules)
        r << marque + c;
    return r;
}

// ---------------------------------------------------------------------------
// Text helpers

QString recu::nomFichier(const QString &t)
{
    // The characters Windows refuses in a file name; each becomes "-".
    static const QString interdits = QStringLiteral("\\/:*?\"<>|");
    QString s;
    s.reserve(t.size());
    bool blanc = false;
    for (const QChar c : t) {
        // A gap is only remembered here and written as one space before the next character, so "
        // Reçu  A/B " ends as "Reçu A-B". Tabs and line breaks count as gaps, which is why this
        // test precedes the one for control characters.
        if (c.isSpace()) {
            blanc = true;
            continue;
        }
        if (blanc) {
            s += QLatin1Char(' ');
            blanc = false;
        }
        // Control characters are refused by some file systems and confuse
        // the rest: no proposed name carries one.
        const bool controle = c.unicode() < 0x20 || c.unicode() == 0x7F;
        s += interdits.contains(c) || controle ? QChar(QLatin1Char('-')) : c;
    }
    s = s.trimmed();
    if (s.size() > 110) {
        qsizetype n = 110;
        // Never keep half of a surrogate pair.
        if (s[n - 1].isHighSurrogate())
            --n;
        // The cut may fall just after a space, hence the second trim.
        s = s.left(n).trimmed();
    }
    return s;
}

QString recu::_d2(int n)
{
    // 7 gives "07"; a number of two digits or more stays whole.
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString recu::datePourFichier()
{
    const QDate d = Horloge::aujourdhui();
    // Year first, so that names sorted as text follow the dates: "2025-03-07".
    return QString::number(d.year()) + QLatin1Char('-') + _d2(d.month()) + QLatin1Char('-') + _d2(d.day());
}

QString recu::maintenant()
{
    // Read once for both date and time: two readings around midnight could pair the old day with
    // the new hour.
    const QDateTime m = Horloge::maintenant();
    const QDate d = m.date();
    const QTime h = m.time();
    return _d2(d.day()) + QLatin1Char('/') + _d2(d.month()) + QLatin1Char('/') + QString::number(d.year())
        + QStringLiteral(" à ") + _d2(h.hour()) + QLatin1Char(':') + _d2(h.minute());
}

QString recu::numeroCourt(const QString &id)
{
    // The dashes go first so that they do not use up the eight characters: "ab12-cd34-ef" gives
    // "AB12CD34". A shorter id is kept whole.
    QString s = id;
    s.remove(QLatin1Char('-'));
    return s.left(8).toUpper();
}

QString recu::ligneMarque()
{
    const QString contact = contact::contactLigne();
    return contact.isEmpty() ? QStringLiteral("Nuvra · Velmor") : QStringLiteral("Nuvra · Velmor · ") + contact;
}

// ---------------------------------------------------------------------------
// Signed-in account

void recu::definirCompteConnecte(std::function<std::optional<Utilisateur>()> source)
{
    sourceCompte() = std::move(source);
}

std::optional<Utilisateur> recu::compteConnecte()
{
    // A source that is set has the last word, even when it returns no account. The backend is
    // asked only without one, and only once installed.
    if (sourceCompte())
        return sourceCompte()();
    return Backend::estInstalle() ? Backend::principal().utilisateur() : std::nullopt;
}

QString recu::caissierNom()
{
    return caissierNom(compteConnecte());
}

QString recu::caissierNom(const std::optional<Utilisateur> &compte)
{
    // The empty text makes recu() leave the cashier's line out.
    if (!compte)
        return {};
    const Json *nom = json::trouver(compte->metadonnees, "nom");
    // A null name counts as no name: "null" must never print as the cashier.
    if (nom && !nom->is_null())
        return json::enTexte(*nom);
    return compte->email;
}

// ---------------------------------------------------------------------------
// Plain text

QString DocNuvra::texte() const
{
    QString s;
    ajouterLigne(s, orgNom);
    ajouterLigne(s, titre.toUpper());
    if (!sousTitre.isEmpty())
        ajouterLigne(s, sousTitre);
    for (const BlocDoc &b : blocs) {
        if (b.titre)
            ajouterLigne(s, QStringLiteral("— ") + *b.titre + QStringLiteral(" —"));
        // A line without a value prints its label alone, with no dangling " : ".
        for (const LigneDoc &l : b.lignes)
            ajouterLigne(s, l.valeur.isEmpty() ? l.libelle : l.libelle + QStringLiteral(" : ") + l.valeur);
        // The header depends on the rows, so an empty table leaves no lone heading.
        if (!b.rangees.isEmpty()) {
            // The header prints as it is: builders put no marks into it.
            if (!b.entetes.isEmpty())
                ajouterLigne(s, b.entetes.join(QStringLiteral(" | ")));
            for (const QStringList &r : b.rangees) {
                QStringList cellules;
                cellules.reserve(r.size());
                // Marks are set cell by cell, so they are removed before the cells are joined;
                // afterwards only those of the first cell would be at the start.
                for (const QString &c : r)
                    cellules << recu::sansMarque(c);
                ajouterLigne(s, cellules.join(QStringLiteral(" | ")));
            }
        }
        for (const QString &n : b.notes)
            ajouterLigne(s, recu::sansMarque(n));
    }
    if (lienVerification)
        ajouterLigne(s, QStringLiteral("Vérifier : ") + *lienVerification);
    // Added without a line break, so the text does not end on an empty line.
    s += recu::ligneMarque();
    return s;
}

// ---------------------------------------------------------------------------
// Receipts

DocNuvra recu::recu(const ParamsRecu &p)
{
    const Json &m = p.membre;
    // Trimmed so that a phone or e-mail made of spaces counts as none.
    const QString telephone = json::valeurTexte(m, "telephone").trimmed();
    const QString email = json::valeurTexte(m, "email").trimmed();
    const QString numeroMembre = json::valeurTexte(m, "numero");
    const QString nom = json::valeurTexte(m, "nom_complet");
    const QString idMembre = json::valeurTexte(m, "id");

    // Shortens the title for the file name: "Reçu de la cotisation" gives "cotisation". "de la "
    // stands before "de " because the first alternative that fits wins; the other way round "la
    // cotisation" would remain.
    static const QRegularExpression debut(QStringLiteral("^Reçu (de la |de l'|de |d')"));
    QString court = p.titre;
    court.replace(debut, QString());
    court = court.trimmed();

    const QString sousTitre = QStringLiteral("Reçu n° ") + p.numero + QStringLiteral(" · ") + maintenant();
    const QString fichier = nomFichier(QStringLiteral("RECU DU MEMBRE ") + numeroMembre + QStringLiteral(" - ") + nom
        + QStringLiteral(" - ") + court + QStringLiteral(" - ") + p.numero);
    // idStable() makes the row's id from this key, so building the same receipt again leads to the
    // same id, although its printed time differs. Changing the key's layout would give receipts
    // already archived another id.
    const QString cle =
        p.cleArchive ? *p.cleArchive : p.type + QLatin1Char('|') + p.numero + QLatin1Char('|') + idMembre;

    QList<BlocDoc> blocs;
    blocs << BlocDoc{.titre = QStringLiteral("Membre"),
        .lignes = {LigneDoc{.libelle = QStringLiteral("Nom"), .valeur = nom},
            LigneDoc{.libelle = QStringLiteral("N° de membre"), .valeur = numeroMembre}}};
    blocs << BlocDoc{.titre = QStringLiteral("Opération"), .lignes = p.operation};
    // The optional blocks are added only with lines in them, so no title prints over nothing.
    if (!p.avant.isEmpty())
        blocs << BlocDoc{.titre = QStringLiteral("Situation avant"), .lignes = p.avant};
    if (!p.apres.isEmpty())
        blocs << BlocDoc{.titre = QStringLiteral("Situation après"), .lignes = p.apres};
    if (!p.situation.isEmpty())
        blocs << BlocDoc{.titre = QStringLiteral("VOTRE SITUATION"), .lignes = p.situation};
    QStringList notes;
    if (p.note && !p.note->isEmpty())
        notes << *p.note;
    const QString caissier = caissierNom();
    if (!caissier.isEmpty())
        notes << QStringLiteral("Caissier : ") + caissier;
    notes << QStringLiteral("Merci de garder ce reçu.");
    blocs << BlocDoc{.notes = notes};

    // Looks at the raw value again because idMembre is plain text and cannot tell a missing id
    // from an empty one; without an id the archive row gets null.
    const Json *idJson = json::trouver(m, "id");
    // The archive's id, reference and contenu stay unset: _ligneArchive() then takes the id from
    // cle, the reference from fichier and the text from texte().
    return DocNuvra{
        .titre = p.titre,
        .sousTitre = sousTitre,
        .orgNom = p.orgNom,
        .fichier = fichier,
        .blocs = blocs,
        .telephone = nonVideRecu(telephone),
        .email = nonVideRecu(email),
        .estRecu = true,
        .avecExcel = false,
        .archive = ArchiveInfo{.orgId = p.orgId,
            .type = p.type,
            .cle = cle,
            .membreId = idJson && !idJson->is_null() ? std::optional<QString>(idMembre) : std::nullopt,
            .reunionId = p.reunionId},
        .personne = p.personne,
    };
}

QString recu::idStable(const QString &cle)
{
    // The 32 hex digits are laid out as a UUID, with digits 12 and 16 (from 0) replaced by the
    // version "4" and the variant "a". A hash of 0123456789abcdef0123456789abcdef gives
    // 01234567-89ab-4def-a123-456789abcdef. Stored ids rest on this layout, so it must not change.
    const QString h = QString::fromLatin1(QCryptographicHash::hash(cle.toUtf8(), QCryptographicHash::Md5).toHex());
    return h.mid(0, 8) + QLatin1Char('-') + h.mid(8, 4) + QStringLiteral("-4") + h.mid(13, 3) + QStringLiteral("-a")
        + h.mid(17, 3) + QLatin1Char('-') + h.mid(20, 12);
}

Json recu::_ligneArchive(const DocNuvra &doc, bool envoye, const std::optional<QString> &canal)
{
    // Tested first, since what follows reads the archive details without checking again.
    if (!doc.archive)
        throw Erreur(QStringLiteral("Ce document ne s'archive pas."));
    const ArchiveInfo &a = *doc.archive;
    const auto texteOuNul = [](const std::optional<QString> &t) { return t ? Json(u8(*t)) : Json(); };
    const std::optional<Utilisateur> compte = compteConnecte();
    const QString creePar = compte ? compte->id : QString();
    Json r = Json::object();
    r["id"] = u8(a.id ? *a.id : idStable(a.cle));
    r["organisation_id"] = u8(a.orgId);
    r["membre_id"] = texteOuNul(a.membreId);
    r["reunion_id"] = texteOuNul(a.reunionId);
    r["type"] = u8(a.type);
    r["reference"] = u8(a.reference ? *a.reference : doc.fichier);
    r["titre"] = u8(doc.titre);
    // A reopened receipt keeps the text it was stored with; a new one is rendered now.
    r["contenu"] = u8(a.contenu ? *a.contenu : doc.texte());
    // The time is in UTC, and null marks the receipt as not sent. The channel below is written as
    // given, whatever envoye says.
    r["envoye_le"] = envoye ? Json(u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs))) : Json();
    r["canal"] = texteOuNul(canal);
    // No account and an account with an empty id both give null.
    r["cree_par"] = creePar.isEmpty() ? Json() : Json(u8(creePar));
    return r;
}
