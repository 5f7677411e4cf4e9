/*
 * Keeps one compact text of code and name pairs and serves it in two shapes: a map for lookup by
 * code, and a list of codes that keeps the text's order. The text is parsed once, on the first
 * call to any of the three public functions, which all read the same table. The references handed
 * out point into that table, which is never changed afterwards and lasts until the program ends.
 */
#include "core/pays.h"

#include <QStringList>

namespace {

// Code ":" name, items separated by "|", in alphabetical order of the names.
const char *const kListe = "AF:Afghanistan|ZA:Afrique du Sud|AL:Albanie|DZ:Algérie|DE:Allemagne|AD:Andorre|AO:Angola|"
                           "AG:Antigua-et-Barbuda|SA:Arabie saoudite|AR:Argentine|AM:Arménie|AU:Australie|AT:Autriche|"
                           "AZ:Azerbaïdjan|BS:Bahamas|BH:Bahreïn|BD:Bangladesh|BB:Barbade|BE:Belgique|BZ:Belize|"
                           "BJ:Bénin|BT:Bhoutan|BY:Biélorussie|MM:Birmanie|BO:Bolivie|BA:Bosnie-Herzégovine|"
                           "BW:Botswana|BR:Brésil|BN:Brunei|BG:Bulgarie|BF:Burkina Faso|BI:Burundi|KH:Cambodge|"
                           "CM:Cameroun|CA:Canada|CV:Cap-Vert|CF:Centrafrique|CL:Chili|CN:Chine|CY:Chypre|CO:Colombie|"
                           "KM:Comores|CG:Congo-Brazzaville|CD:RD Congo|KP:Corée du Nord|KR:Corée du Sud|"
                           "CR:Costa Rica|CI:Côte d'Ivoire|HR:Croatie|CU:Cuba|DK:Danemark|DJ:Djibouti|DM:Dominique|"
                           "EG:Égypte|AE:Émirats arabes unis|EC:Équateur|ER:Érythrée|ES:Espagne|EE:Estonie|"
                           "SZ:Eswatini|US:États-Unis|ET:Éthiopie|FJ:Fidji|FI:Finlande|FR:France|GA:Gabon|GM:Gambie|"
                           "GE:Géorgie|GH:Ghana|GR:Grèce|GD:Grenade|GT:Guatemala|GN:Guinée|GQ:Guinée équatoriale|"
                           "GW:Guinée-Bissau|GY:Guyana|HT:Haïti|HN:Honduras|HU:Hongrie|MH:Îles Marshall|"
                           "SB:Îles Salomon|IN:Inde|ID:Indonésie|IQ:Irak|IR:Iran|IE:Irlande|IS:Islande|IL:Israël|"
                           "IT:Italie|JM:Jamaïque|JP:Japon|JO:Jordanie|KZ:Kazakhstan|KE:Kenya|KG:Kirghizistan|"
                           "KI:Kiribati|KW:Koweït|LA:Laos|LS:Lesotho|LV:Lettonie|LB:Liban|LR:Liberia|LY:Libye|"
                           "LI:Liechtenstein|LT:Lituanie|LU:Luxembourg|MK:Macédoine du Nord|MG:Madagascar|MY:Malaisie|"
                           "MW:Malawi|MV:Maldives|ML:Mali|MT:Malte|MA:Maroc|MU:Maurice|MR:Mauritanie|MX:Mexique|"
                           "FM:Micronésie|MD:Moldavie|MC:Monaco|MN:Mongolie|ME:Monténégro|MZ:Mozambique|NA:Namibie|"
                           "NR:Nauru|NP:Népal|NI:Nicaragua|NE:Niger|NG:Nigeria|NO:Norvège|NZ:Nouvelle-Zélande|OM:Oman|"
                           "UG:Ouganda|UZ:Ouzbékistan|PK:Pakistan|PW:Palaos|PS:Palestine|PA:Panama|"
                           "PG:Papouasie-Nouvelle-Guinée|PY:Paraguay|NL:Pays-Bas|PE:Pérou|PH:Philippines|PL:Pologne|"
                           "PT:Portugal|QA:Qatar|DO:République dominicaine|CZ:Tchéquie|RO:Roumanie|GB:Royaume-Uni|"
                           "RU:Russie|RW:Rwanda|KN:Saint-Kitts-et-Nevis|SM:Saint-Marin|"
                           "VC:Saint-Vincent-et-les-Grenadines|LC:Sainte-Lucie|SV:Salvador|WS:Samoa|"
                           "ST:Sao Tomé-et-Principe|SN:Sénégal|RS:Serbie|SC:Seychelles|SL:Sierra Leone|SG:Singapour|"
                           "SK:Slovaquie|SI:Slovénie|SO:Somalie|SD:Soudan|SS:Soudan du Sud|LK:Sri Lanka|SE:Suède|"
                           "CH:Suisse|SR:Suriname|SY:Syrie|TJ:Tadjikistan|TZ:Tanzanie|TD:Tchad|TH:Thaïlande|"
                           "TL:Timor oriental|TG:Togo|TO:Tonga|TT:Trinité-et-Tobago|TN:Tunisie|TM:Turkménistan|"
                           "TR:Turquie|TV:Tuvalu|UA:Ukraine|UY:Uruguay|VU:Vanuatu|VA:Vatican|VE:Venezuela|VN:Viêt Nam|"
                           "YE:Yémen|ZM:Zambie|ZW:Zimbabwe";

// Two views of the same items, filled together. Both are needed because QMap iterates in key
// order, so walking noms gives AD, AE, AF… while codes starts AF, ZA, AL as the text does.
struct Table
{
    QMap<QString, QString> noms;
    QStringList codes;
};

// The text is the only thing to edit when a country changes: a new item goes at its alphabetical
// place, since nothing here sorts codes.
const Table &table()
{
    // A local static is initialised on first use, and the language makes concurrent first callers
    // wait until the lambda has finished.
    static const Table t = [] {
        Table r;
        // The pieces of the literal are joined by the compiler, so each one but the last must end
        // with "|". Without it after Angola, a single item "AO:AngolaAG:Antigua-et-Barbuda" would
        // come out, and AG would have no entry.
        for (const QString &item : QString::fromUtf8(kListe).split(QLatin1Char('|'))) {
            const qsizetype deuxPoints = item.indexOf(QLatin1Char(':'));
            const QString code = item.left(deuxPoints);
            // The item is cut at its first colon: "CD:RD Congo" has it at 2, giving the code "CD"
            // and the name "RD Congo".
            r.noms.insert(code, item.mid(deuxPoints + 1));
            // A code listed twice would keep only its last name in the map but appear twice here.
            r.codes << code;
        }
        return r;
    }();
    return t;
}

} // namespace

const QMap<QString, QString> &pays::pays()
{
    return table().noms;
}

const QStringList &pays::codes()
{
    return table().codes;
}

QString pays::nom(const QString &code)
{
    // The second argument is the fallback, so an unknown code is shown as it stands. The match is
    // exact: "CD" gives "RD Congo", "cd" gives "cd".
    return table().noms.value(code, code);
}
