#include "tools/newcourse.h"

#include <cstdint>

namespace {

const char* const kHead = R"crs(# A new course, written by "coursetool new" as a start: a heading, two
# questions, the mock examination with one question of its own, the texts the
# courseware shows under fixed keys (preface, instructions of the mock
# examination, the four comments of the score sheet, the help texts) and the
# prologue of the opening. Replace the texts with your own.
#
#   coursetool build --strict THIS-DIR OUT      make the course files in OUT
#
# The format is described in docs/course-format.md. Inside a text body "#" is
# an ordinary character, so comments stand here, in @header, @main and @apd,
# never between the texts.

@header
clickSpeed 400        # double click: at most 400 polls between the presses
scrollSpeed 70        # held-button scrolling: one line every 71 polls
squashSpeed 12000     # the bouncing mark of the score sheet
printerMode 1         # 1 = ESC/P, 2 = NM
scrambleOffset 90     # added to every stored text byte

@main
# KEY TITLE: key 0 is a heading, -1 opens the mock examination, a key above 0
# is a question. Question K has the texts K (question), K + 10000 (choices),
# K + 20000 (explanation) and K + 30001 ... K + 30005 (the comment on each
# choice): question keys stay below 10000 and at least 5 apart.
0    ――　はじめに　――
100  第１問　問題の書き方
110  第２問　問題のキー
-1   翌年度予想問題

@apd
# The questions of the mock examination, in the same form.
500  予想問題１　模擬試験の問題

@text 100 2
この講座の問題の書き方について、正しいものはどれか。

@text 10100
{indent 4}１　正解の番号は、正しい肢の文の頭に書く。
２　正解の番号は、問題文のテキストの行に、キーに続けて書く。
３　肢の文は、問題文と同じテキストに続けて書く。
４　解説は、問題のキーに３００００を足したキーに書く。
５　見出しのキーは－１である。

@text 20100
{indent 4}正解は{em}２{/em}。
１　誤り。肢の文に番号を書いても、正解にはなりません。
２　正しい。「@text 100 2」と書くと、第２肢が正解になります。
３　誤り。肢は、問題のキーに１００００を足したキーのテキストに書きます。
４　誤り。解説のキーは、問題のキーに２００００を足したものです。３０００１から３０００５を足したキーは、各肢へのコメントです。
５　誤り。見出しのキーは０です。－１は翌年度予想問題を始める項目です。

@text 30101
誤りです。正解の番号は、問題文のテキストの行に書きます。

@text 30102
正解です。「@text 100 2」で第２肢が正解になります。

@text 30103
誤りです。肢は、問題のキーに１００００を足したキーに書きます。

@text 30104
誤りです。解説は、問題のキーに２００００を足したキーに書きます。

@text 30105
誤りです。見出しのキーは０です。

@text 110 4
問題のキーについて、正しいものはどれか。

@text 10110
{indent 4}１　問題のキーは、隣り合う数でもよい。
２　問題のキーは、１００００より大きくてもよい。
３　問題１００と問題１０１は、並べて使える。
４　問題のキーは、５以上離して付ける。
５　問題のキーは、負の数でもよい。

@text 20110
{indent 4}正解は{em}４{/em}。
１　誤り。近すぎるキーでは、肢へのコメントのキーが重なります。
２　誤り。１００００以上のキーは、ほかの問題の肢や解説、ヘルプのテキストのキーと重なることがあります。
３　誤り。問題１００の第２肢へのコメント（３０１０２）が、問題１０１の第１肢へのコメントになってしまいます。
４　正しい。この講座では、問題のキーを１０ずつ離しています。
５　誤り。０は見出し、－１は翌年度予想問題の項目です。

@text 30111
誤りです。隣り合うキーでは、肢へのコメントが重なります。

@text 30112
誤りです。ほかのテキストのキーと重なることがあります。

@text 30113
誤りです。コメントのキーが重なってしまいます。

@text 30114
正解です。キーは５以上離して付けます。

@text 30115
誤りです。問題のキーは１以上です。

@text 500 1
模擬試験の問題について、正しいものはどれか。

@text 10500
{indent 4}１　模擬試験の問題は、@apd に並べる。
２　模擬試験の問題には、解説を書かない。
３　模擬試験の問題には、肢へのコメントを書かない。
４　模擬試験を始める－１の項目は、@apd に書く。
５　模擬試験の問題は、@main にも並べなければならない。

@text 20500
{indent 4}正解は{em}１{/em}。
１　正しい。@apd の項目が、模擬試験で出す問題です。
２　誤り。解説も書きます。採点の後で読むことができます。
３　誤り。肢へのコメントも、目次の問題と同じように書きます。
４　誤り。－１の項目は@main に書きます。目次から模擬試験を始めるための項目です。
５　誤り。@apd に並べるだけで足ります。

@text 30501
正解です。

@text 30502
誤りです。解説も書きます。

@text 30503
誤りです。肢へのコメントも書きます。

@text 30504
誤りです。－１の項目は@main に書きます。

@text 30505
誤りです。@apd に並べるだけで足ります。

@text 50020
新しい講座へようこそ。
このまえがきは、キー５００２０のテキストです。講座の紹介に書き換えてください。

{em}RETURN{/em}（Enter）を押すと目次に進みます。

@text 50010
翌年度予想問題の模擬試験です。
この説明は、キー５００１０のテキストです。
数字キー１から５で答え、f･4（F4）で採点します。
{em}RETURN（Enter）で開始{/em}、f･3（F3）で中止。

@text 60010
合格確実圏です。この調子で続けましょう。
この文は、キー６００１０のテキストです。

@text 60020
合格圏です。誤答した問題の解説を読み直しましょう。
この文は、キー６００２０のテキストです。

@text 60030
合格可能圏です。弱い分野の問題を繰り返し解きましょう。
この文は、キー６００３０のテキストです。

@text 60040
努力圏です。目次の問題から、もう一度解いてみましょう。
この文は、キー６００４０のテキストです。
)crs";

// The help texts: the key the help module asks for, and its topic's title.
struct HelpText {
    int32_t key;
    const char* title;
};
const HelpText kHelpTexts[] = {
    {40100, "ヌビエラの目次"},
    {40200, "ヌビエラの問題"},
    {40300, "ヌビエラの解説"},
    {40400, "翌年度予想問題"},
    {40500, "はしがき画面"},
    {40600, "採点画面からの問題の再表示"},
    {40700, "ヌビエラの解答"},
    {40800, "翌年度予想問題の解答"},
    {40900, "再表示問題の解答"},
    {41000, "採点画面"},
    {41100, "翌年度予想問題の開始"},
    {41200, "再表示問題に関する解説"},
    {41300, "予想問題の解説用目次"},
    {41400, "予想問題目次からの解説"},
    {41500, "ヘルプの使用方法"},
    {41600, "使用キー及び使用方法"},
    {41700, "テキストのスクロール"},
    {41800, "ヌビエラの動作環境"},
    {41900, "動作環境の設定"},
    {42000, "ウィンドウの操作"},
    {42100, "予想問題の目次"},
};

const char* const kPrologue = R"crs(
@prologue
この講座の序文です。
一行が縦の一列になります。
)crs";

// A number in full-width digits.
std::string wide(int32_t n) {
    std::string out;
    for (char c : std::to_string(n)) {
        out += "\xEF\xBC";
        out += static_cast<char>(0x90 + (c - '0'));  // U+FF10 ...
    }
    return out;
}

}  // namespace

std::string newCourseSource() {
    std::string s = kHead;
    for (const HelpText& h : kHelpTexts) {
        s += "\n@text " + std::to_string(h.key) + "\n";
        s += std::string("「") + h.title + "」のヘルプです。\n";
        s += "この文は、キー" + wide(h.key) + "のテキストです。この画面の使い方を書いてください。\n";
    }
    return s + kPrologue;
}
