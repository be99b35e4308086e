/*
 * Produces the subjects and bodies of the demo's generated mail: conversation subjects, letters,
 * newsletter issues, receipts and junk. Every function draws from the caller's DemoRandom in a
 * fixed order, so the same generator state always yields the same text, and reordering or adding a
 * draw changes every message generated after it. Word lists are function-local statics built on
 * first use. Non-English material comes from languageText, which is keyed by language code and
 * falls back to English for any code it does not list.
 */
#include "demo/demo_texts.h"

#include <algorithm>
#include <vector>

namespace tarnwick::service::demo {

namespace {

using Lines = std::vector<std::string>;

// Also serves as the subject list of the English entry in languageText.
const Lines& englishPersonalSubjects() {
    static const Lines lines = {"Dinner on Saturday?",   "Photos from the weekend",
                                "Moving boxes",          "Birthday plans",
                                "Re: the cabin booking", "Book club: next pick",
                                "Lost keys (found!)",    "Train times for Sunday",
                                "Garden swap",           "Recipe you asked for",
                                "Concert tickets",       "Quick favour",
                                "Holiday ideas",         "Catching up",
                                "Running club schedule"};
    return lines;
}

// Read only by conversationSubject, and only for English; the other languages have a single
// subject list with no work split.
const Lines& englishWorkSubjects() {
    static const Lines lines = {"Q3 planning notes",         "Draft proposal for review",
                                "Invoice 2231 question",     "Website launch checklist",
                                "Meeting moved to Thursday", "Design feedback, round two",
                                "Contract renewal",          "Onboarding for the new hire",
                                "Budget spreadsheet",        "Status update: data migration",
                                "Slides for Monday",         "Client workshop agenda",
                                "Travel approval",           "Release notes draft",
                                "Hiring panel availability"};
    return lines;
}

// Twelve paragraphs, which letterBody reads as a ring, so any start followed by up to three
// consecutive entries gives distinct paragraphs.
const Lines& englishParagraphs() {
    static const Lines lines = {
        "Thanks for sending this over so quickly. I had a look this morning and most of it "
        "reads well; there are only a couple of places where I think we could be clearer.",
        "I checked the calendar and the afternoon works better for me. If that does not suit "
        "you, Friday morning is also free.",
        "The numbers in the second table do not quite match last month's. Could you check "
        "whether the March figures include the refund?",
        "We finally sorted out the heating, so the flat is warm again. It only took three "
        "visits and one very patient engineer.",
        "I have attached what I had so far. It is rough, but it should be enough to talk "
        "through the main ideas.",
        "Let me know what you think before Thursday, so I can send the final version to the "
        "others.",
        "The kids loved the park by the river. We stayed until it got dark and then had chips "
        "on the way home.",
        "I spoke to the supplier and they can deliver on the 14th, a week later than planned. "
        "I think we can live with that if we move the testing forward.",
        "Could you send me the address again? I seem to have deleted the message with the "
        "directions.",
        "No rush on this one. Whenever you have a moment next week is fine.",
        "I booked the table for seven. If anyone is running late, just text me.",
        "The review went well overall. They liked the new layout and asked for a shorter "
        "summary at the start.",
    };
    return lines;
}

// One language's material: letterBody wraps the paragraphs it picks in the greeting and closing.
struct LanguageText {
    Lines subjects;
    Lines paragraphs;
    // Carries its own trailing space or comma where the language needs one; the Japanese greeting
    // is empty, so its letters open with the name itself.
    std::string greeting; // followed by the name
    std::string closing;
};

// Each language's table is a static built on the first call, so the returned reference stays valid
// for the program's life. Matching is by exact code: "en", an empty view or an unlisted code such
// as "fr" all get the English table.
const LanguageText& languageText(std::string_view language) {
    static const LanguageText arabic = {
        {"موعد الاجتماع القادم", "صور الرحلة", "سؤال بخصوص التقرير", "دعوة عشاء"},
        {"شكراً على رسالتك. قرأت الملف واتفق مع معظم الملاحظات، لكن لدي سؤالان صغيران عن "
         "الجدول الثاني.",
         "هل يناسبك أن نلتقي يوم الخميس بعد الظهر؟ يمكننا أن نناقش الخطة بالتفصيل.",
         "أرسلت لك الصور من عطلة نهاية الأسبوع. كان الطقس جميلاً والبحر هادئاً.",
         "سأكون في المدينة الأسبوع القادم، وأتمنى أن نشرب القهوة معاً."},
        "مرحباً ",
        "مع أطيب التحيات،"};
    static const LanguageText japanese = {
        {"来週の打ち合わせについて", "資料の確認をお願いします", "週末の写真", "出張の予定"},
        {"いつもお世話になっております。資料を拝見しました。全体的にとても分かりやすいです。",
         "来週の火曜日の午後はいかがでしょうか。ご都合をお知らせください。",
         "週末に撮った写真を送ります。桜がとてもきれいでした。",
         "細かい点ですが、二ページ目の数字をもう一度確認していただけますか。"},
        "",
        "よろしくお願いいたします。"};
    static const LanguageText russian = {
        {"Отчёт за квартал", "Встреча в четверг", "Вопрос по договору", "Фотографии с дачи"},
        {"Спасибо за письмо. Я посмотрел документ, в целом всё хорошо, но есть пара "
         "замечаний по срокам.",
         "Давай созвонимся в четверг после обеда, если тебе удобно.",
         "Отправляю фотографии с дачи. Яблоки в этом году удались.",
         "Поставщик обещает доставку к пятнадцатому числу."},
        "Привет, ",
        "С уважением,"};
    static const LanguageText greek = {
        {"Διακοπές το καλοκαίρι", "Συνταγή για μουσακά", "Νέα από την Αθήνα"},
        {"Σε ευχαριστώ για το μήνυμα! Ο καιρός εδώ είναι υπέροχος και η θάλασσα ζεστή.",
         "Σου στέλνω τη συνταγή που μου ζήτησες. Το μυστικό είναι η υπομονή.",
         "Θα είμαστε στο νησί από τις δέκα Αυγούστου. Έλα να μας βρεις!"},
        "Γεια σου ",
        "Με αγάπη,"};
    static const LanguageText chinese = {
        {"项目进度更新", "下周会议安排", "合同草案"},
        {"感谢你的邮件。我已经看过文件了，整体没有问题，只是第三部分需要再确认一下数据。",
         "下周二下午三点开会可以吗？请告诉我你是否方便。", "供应商确认会在月底前发货。"},
        "你好，",
        "祝好，"};
    static const LanguageText german = {
        {"Termin nächste Woche", "Angebot zur Durchsicht", "Grüße aus Hamburg"},
        {"Vielen Dank für die schnelle Antwort. Ich habe mir das Angebot angesehen und finde "
         "es im Großen und Ganzen gut.",
         "Passt dir Donnerstagnachmittag? Sonst ginge auch Freitag früh.",
         "Die Lieferung verschiebt sich leider um eine Woche."},
        "Hallo ",
        "Viele Grüße,"};
    // English copies only the personal subject list, so conversationSubject handles English itself
    // before reaching this table.
    static const LanguageText english = {englishPersonalSubjects(), englishParagraphs(), "Hi ",
                                         "Best,"};
    if (language == "ar")
        return arabic;
    if (language == "ja")
        return japanese;
    if (language == "ru")
        return russian;
    if (language == "el")
        return greek;
    if (language == "zh")
        return chinese;
    if (language == "de")
        return german;
    return english;
}

} // namespace

// For English the work flag picks between the two lists; for every other language it is ignored.
// Exactly one draw is taken either way.
std::string conversationSubject(DemoRandom& random, std::string_view language, bool work) {
    if (language == "en") {
        return random.pick(work ? englishWorkSubjects() : englishPersonalSubjects());
    }
    return random.pick(languageText(language).subjects);
}

std::string letterBody(DemoRandom& random, std::string_view language, std::string_view toName,
                       std::string_view fromName, bool reply) {
    const LanguageText& text = languageText(language);
    // The mark after the recipient's name depends on the language: Japanese and Arabic use their
    // own character, all others an ASCII comma. With the English greeting, toName "X" gives "Hi
    // X," followed by a blank line.
    const std::string comma = language == "ja" ? "様" : language == "ar" ? "،" : ",";
    std::string body = text.greeting + std::string(toName) + comma + "\n\n";
    // The acknowledgement line exists only in English; replies in other languages start straight
    // with their paragraphs.
    if (reply && language == "en") {
        body += "Thanks for getting back to me.\n\n";
    }
    // Consecutive paragraphs from a random start: never the same one twice in a letter.
    const std::size_t count = std::min<std::size_t>(1 + random.below(3), text.paragraphs.size());
    // The start is drawn after the count, so swapping these two lines would change every letter.
    // With the twelve English paragraphs, a count of 3 and a start of 11 pick indices 11, 0 and 1.
    const std::size_t first = random.below(text.paragraphs.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The modulo wraps past the end of the list. An empty list would give a count of zero, so
        // the loop would not run.
        body += text.paragraphs[(first + i) % text.paragraphs.size()] + "\n\n";
    }
    // The closing sits on its own line with the sender's name beneath it, and the body ends with a
    // newline.
    body += text.closing + "\n" + std::string(fromName) + "\n";
    return body;
}

// Both headlines are drawn independently from the same eight, so the second section can repeat the
// first. Issue 7 from a sender named N gives the subject "N #7: " followed by the first headline;
// the plain body and the HTML carry the same two headlines and footer sentence.
TextMail newsletterMail(DemoRandom& random, const Sender& sender, long issue) {
    static const Lines headlines = {
        "Five small habits that save an hour a week", "What we learned from a year of repairs",
        "The map that changed how a city grew",       "A beginner's guide to winter vegetables",
        "Why the old bridge is closing for a month",  "Ten tools we keep coming back to",
        "Behind the scenes of the spring exhibition", "How to plan a long weekend by train"};
    const std::string name(sender.name);
    const std::string first = random.pick(headlines);
    const std::string second = random.pick(headlines);
    TextMail mail;
    mail.subject = name + " #" + std::to_string(issue) + ": " + first;
    mail.body = name + ", issue " + std::to_string(issue) + "\n\n" + first +
                "\nA short read for your week, with notes from readers and a few links.\n\n" +
                second +
                "\nMore in the full issue online.\n\nYou receive this because you "
                "subscribed. Unsubscribe at any time.\n";
    // A fixed layout of nested tables 600 pixels wide with inline styles. The sender name, the
    // headlines and the issue number are spliced in, and the issue number also ends the read-more
    // link.
    mail.html =
        "<!doctype html><html><body style=\"margin:0;background:#f4f1ea;font-family:Georgia,"
        "serif\"><table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">"
        "<tr><td align=\"center\"><table width=\"600\" style=\"background:#ffffff;padding:24px\">"
        "<tr><td><p style=\"color:#8a6d3b;font-size:13px;letter-spacing:1px\">" +
        name + " · ISSUE " + std::to_string(issue) +
        "</p><h1 style=\"font-size:26px;color:#222\">" + first +
        "</h1><p style=\"font-size:16px;line-height:1.6;color:#333\">A short read for your "
        "week, with notes from readers and a few links.</p><h2 style=\"font-size:20px\">" +
        second +
        "</h2><ul><li>One idea to try this week</li><li>A question from a reader</li>"
        "<li>Something beautiful we found</li></ul><p><a href=\"https://example.com/issue/" +
        std::to_string(issue) +
        "\" style=\"color:#1a5fb4\">Read the full issue</a></p><p style=\"font-size:12px;"
        "color:#888\">You receive this because you subscribed. <a href=\"https://example.com/"
        "unsubscribe\">Unsubscribe</a>.</p></td></tr></table></td></tr></table></body></html>";
    return mail;
}

ReceiptMail receiptMail(DemoRandom& random, const Sender& sender, long number) {
    const std::string name(sender.name);
    // Offsets the number by 100000: number 42 gives "100042".
    const std::string reference = std::to_string(100000 + number);
    // A price from 4.99 to 249.99 inclusive, drawn before the document kind.
    const long cents = static_cast<long>(random.between(499, 24999));
    // Splits cents into euros with two decimals, padding the zero that to_string drops: 1205 gives
    // "12.05", and 1250 gives "12.50".
    const std::string amount = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
                               std::to_string(cents % 100);
    ReceiptMail receipt;
    // Equal odds over three kinds: 0 is a PDF invoice, 1 a CSV statement and 2 a PNG ticket. Only
    // the file name and subject are set here; no file contents are made, and the HTML part stays
    // empty.
    const std::size_t kind = random.below(3);
    if (kind == 0) {
        receipt.kind = ReceiptMail::Kind::Pdf;
        receipt.documentName = "invoice-" + reference + ".pdf";
        receipt.mail.subject = "Your invoice " + reference + " from " + name;
    } else if (kind == 1) {
        receipt.kind = ReceiptMail::Kind::Csv;
        receipt.documentName = "statement-" + reference + ".csv";
        receipt.mail.subject = name + " statement " + reference;
    } else {
        receipt.kind = ReceiptMail::Kind::Png;
        receipt.documentName = "ticket-" + reference + ".png";
        receipt.mail.subject = "Your ticket " + reference;
    }
    // The same body for all three kinds, naming the reference and the total.
    receipt.mail.body = "Hello,\n\nThank you for your order with " + name +
                        ".\n\nReference: " + reference + "\nTotal: EUR " + amount +
                        "\n\nYour document is attached to this message.\n\n" + name + "\n";
    return receipt;
}

TextMail junkMail(DemoRandom& random) {
    // Fixed messages, all plain text with an empty HTML part; the function takes no sender, so it
    // does not choose the From address.
    static const std::vector<TextMail> mails = {
        {"You have WON a €1,000,000 prize!!!",
         "Congratulations! Your address was selected. Send your bank details to claim.\n", ""},
        {"Urgent: verify your account now",
         "Your account will be closed in 24 hours unless you confirm your password here.\n", ""},
        {"Miracle pills - 90% off today only", "Lose 10 kg in 3 days. Doctors hate this.\n", ""},
        {"Re: your invoice (unpaid)",
         "Please open the attached file to see the overdue "
         "amount.\n",
         ""},
        {"Double your crypto in a week", "Guaranteed returns. Limited places.\n", ""},
    };
    // Returns a copy of one entry, using a single draw.
    return mails[random.below(mails.size())];
}

} // namespace tarnwick::service::demo
