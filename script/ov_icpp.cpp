// The C-like script language and its grammar.
#include "script/ov_icpp.h"
#include "script/ov_iparser.h"

namespace {

// The whole language as one XML text: lexical settings and error texts under parser, type aliases
// under types, then the grammar rules, which refer to one another by element name. An err
// attribute names an entry under errors, so a new number needs its text there as well. The XML
// declaration must be the very first characters, so no line break may come between the opening
// parenthesis and it. Inside attributes the less-than sign and the ampersand have to stay written
// as character references, or the XML is no longer well formed.
const char *const kCppGrammar = R"XML(<?xml version="1.0"?>
<language text="D++Edirud">
<parser>
  <commentline1 text="//"/>
  <commentblock1 text="/*,*/"/>
  <commentblock2 text="/*,*/"/>
  <stringquotes text="&#34;"/>
  <specstrchar text="1"/>
  <hexsequence text="0x"/>
  <casesensitive text="1"/>
  <keywords>
    <break/><case/><continue/><define/><default/><delete/><do/><else/><except/><finally/>
    <for/><in/><is/><if/><new/><return/><switch/><try/><while/>
  </keywords>
  <errors>
    <err1 text="Identifier expected"/>
    <err2 text="Expression expected"/>
    <err3 text="Statement expected"/>
    <err4 text="':' expected"/>
    <err5 text="';' expected"/>
    <err6 text="'.' expected"/>
    <err7 text="')' expected"/>
    <err8 text="']' expected"/>
    <err9 text="'=' expected"/>
    <err10 text="'{' expected"/>
    <err11 text="'}' expected"/>
    <err12 text="'(' expected"/>
    <err13 text="'DEFINE' expected"/>
    <err14 text="'WHILE' expected"/>
    <err17 text="'FINALLY' or 'EXCEPT' expected"/>
    <err18 text="'[' expected"/>
    <err19 text="'..' expected"/>
    <err20 text="'&#62;' expected"/>
  </errors>
</parser>
<types>
  <int type="integer"/>
  <long type="integer"/>
  <void type="integer"/>
  <bool type="boolean"/>
  <float type="extended"/>
</types>

<program>
  <optionalloop>
    <switch>
      <directive/>
      <functiondecl/>
      <vardecl/>
    </switch>
  </optionalloop>
  <block err="err10"/>
</program>

<directive>
  <char text="#"/>
  <switch err="err13">
    <includeclause/>
    <definedecl/>
  </switch>
</directive>

<includeclause node="uses">
  <keyword text="include"/>
  <loop text=","><string add="file" err="err1"/></loop>
</includeclause>

<definedecl node="const">
  <keyword text="define"/>
  <ident add="ident" err="err1"/>
  <expression err="err2"/>
</definedecl>

<vardecl node="var">
  <ident add="type"/>
  <loop text=",">
    <ident add="ident"/>
    <optional><arraydims/></optional>
    <optional><char text="="/><expression node="init" err="err2"/></optional>
  </loop>
  <char text=";" err="err5"/>
</vardecl>

<arraydims node="array">
  <loop>
    <char text="["/>
    <loop text=","><dim/></loop>
    <char text="]" err="err8"/>
  </loop>
</arraydims>

<dim node="dim">
  <expression err="err2"/>
  <optional><char text="."/><char text="." skip="0"/><expression err="err2"/></optional>
</dim>

<functiondecl node="function">
  <ident add="type"/>
  <ident add="name"/>
  <char text="("/>
  <switch>
    <char text=")"/>
    <sequence><formalparams/><char text=")" err="err7"/></sequence>
  </switch>
  <block err="err10"/>
</functiondecl>

<formalparams node="parameters">
  <optionalloop text=","><paramvar/></optionalloop>
</formalparams>

<paramvar node="var">
  <ident add="type"/>
  <optional><char text="&#38;" add="varparam"/></optional>
  <ident add="ident" err="err1"/>
  <optional><char text="="/><expression node="init" err="err2"/></optional>
</paramvar>

<block node="compoundstmt">
  <char text="{"/>
  <optionalloop><statement/></optionalloop>
  <char text="}" err="err11"/>
</block>

<statement>
  <switch>
    <block/>
    <ifstmt/>
    <switchstmt/>
    <forstmt/>
    <whilestmt/>
    <dostmt/>
    <trystmt/>
    <sequence><keyword text="break" node="break"/><char text=";" err="err5"/></sequence>
    <sequence><keyword text="continue" node="continue"/><char text=";" err="err5"/></sequence>
    <sequence><keyword text="exit" node="exit"/><char text=";" err="err5"/></sequence>
    <returnstmt/>
    <deletestmt/>
    <vardecl/>
    <sequence><simplestmt/><char text=";" err="err5"/></sequence>
    <char text=";" node="empty"/>
  </switch>
</statement>

<simplestmt>
  <switch>
    <assignstmt/>
    <callstmt/>
  </switch>
</simplestmt>

<assignstmt node="assignstmt">
  <designator/>
  <switch>
    <sequence add="modificator" addtext="+"><char text="+"/><char text="=" skip="0"/></sequence>
    <sequence add="modificator" addtext="-"><char text="-"/><char text="=" skip="0"/></sequence>
    <sequence add="modificator" addtext="*"><char text="*"/><char text="=" skip="0"/></sequence>
    <sequence add="modificator" addtext="/"><char text="/"/><char text="=" skip="0"/></sequence>
    <char text="="/>
  </switch>
  <expression err="err2"/>
</assignstmt>

<callstmt node="callstmt">
  <designator/>
  <optionalswitch>
    <sequence add="modificator" addtext="+"><char text="+"/><char text="+" skip="0"/></sequence>
    <sequence add="modificator" addtext="-"><char text="-"/><char text="-" skip="0"/></sequence>
  </optionalswitch>
</callstmt>

<ifstmt node="ifstmt">
  <keyword text="if"/>
  <char text="(" err="err12"/>
  <expression err="err2"/>
  <char text=")" err="err7"/>
  <statement node="thenstmt" err="err3"/>
  <optional><keyword text="else"/><statement node="elsestmt" err="err3"/></optional>
</ifstmt>

<switchstmt node="casestmt">
  <keyword text="switch"/>
  <char text="(" err="err12"/>
  <expression err="err2"/>
  <char text=")" err="err7"/>
  <char text="{" err="err10"/>
  <optionalloop><caseselector/></optionalloop>
  <optional><keyword text="default"/><char text=":" err="err4"/><casebody/></optional>
  <char text="}" err="err11"/>
</switchstmt>

<caseselector node="caseselector">
  <keyword text="case"/>
  <caselabels err="err2"/>
  <char text=":" err="err4"/>
  <casebody/>
</caseselector>

<casebody node="compoundstmt">
  <optionalloop><statement/></optionalloop>
</casebody>

<caselabels node="set">
  <loop text=",">
    <expression err="err2"/>
    <optional><char text="."/><char text="." skip="0" add="range" addtext=".."/><expression err="err2"/></optional>
  </loop>
</caselabels>

<forstmt node="cppforstmt">
  <keyword text="for"/>
  <char text="(" err="err12"/>
  <foritem/>
  <char text=";" err="err5"/>
  <expression err="err2"/>
  <char text=";" err="err5"/>
  <foritem/>
  <char text=")" err="err7"/>
  <statement err="err3"/>
</forstmt>

<foritem>
  <switch>
    <simplestmt/>
    <empty node="empty"/>
  </switch>
</foritem>

<whilestmt node="whilestmt">
  <keyword text="while"/>
  <char text="(" err="err12"/>
  <expression err="err2"/>
  <char text=")" err="err7"/>
  <statement err="err3"/>
</whilestmt>

<dostmt node="repeatstmt">
  <keyword text="do"/>
  <statement err="err3"/>
  <keyword text="while" err="err14"/>
  <char text="(" err="err12"/>
  <expression err="err2"/>
  <char text=")" err="err7" add="inverse" addtext="while"/>
  <char text=";" err="err5"/>
</dostmt>

<trystmt node="trystmt">
  <keyword text="try"/>
  <block err="err10"/>
  <switch err="err17">
    <sequence node="finallystmt"><keyword text="finally"/><block err="err10"/></sequence>
    <sequence node="exceptstmt"><keyword text="except"/><block err="err10"/></sequence>
  </switch>
</trystmt>

<returnstmt node="return">
  <keyword text="return"/>
  <optional><expression/></optional>
  <char text=";" err="err5"/>
</returnstmt>

<deletestmt node="delete">
  <keyword text="delete"/>
  <designator err="err1"/>
  <char text=";" err="err5"/>
</deletestmt>

<expression node="expr">
  <simpleexpression/>
  <optionalloop><relop/><simpleexpression err="err2"/></optionalloop>
</expression>

<simpleexpression>
  <optional><char text="-" add="op" addtext="unminus"/></optional>
  <term/>
  <optionalloop><addop/><term err="err2"/></optionalloop>
</simpleexpression>

<term>
  <factor/>
  <optionalloop><mulop/><factor err="err2"/></optionalloop>
</term>

<factor>
  <switch>
    <sequence node="new"><keyword text="new"/><designator err="err1"/></sequence>
    <designator/>
    <number add="number"/>
    <string add="string"/>
    <sequence><char text="(" add="op"/><expression err="err2"/><char text=")" add="op" err="err7"/></sequence>
    <sequence><char text="!" add="op" addtext="not"/><factor err="err2"/></sequence>
    <sequence><char text="["/><setconstructor/><char text="]" err="err8"/></sequence>
    <sequence><char text="&#60;"/><vdstring/><char text="&#62;" err="err20"/></sequence>
  </switch>
</factor>

<setconstructor node="set">
  <optionalloop text=",">
    <expression/>
    <optional><char text="."/><char text="." skip="0" add="range" addtext=".."/><expression err="err2"/></optional>
  </optionalloop>
</setconstructor>

<relop>
  <switch>
    <sequence add="op" addtext="&#62;="><char text="&#62;"/><char text="=" skip="0"/></sequence>
    <sequence add="op" addtext="&#60;="><char text="&#60;"/><char text="=" skip="0"/></sequence>
    <sequence add="op" addtext="="><char text="="/><char text="=" skip="0"/></sequence>
    <sequence add="op" addtext="&#60;&#62;"><char text="!"/><char text="=" skip="0"/></sequence>
    <char text="&#62;" add="op"/>
    <char text="&#60;" add="op"/>
    <keyword text="in" add="op" addtext="in"/>
    <keyword text="is" add="op" addtext="is"/>
  </switch>
</relop>

<addop>
  <switch>
    <char text="+" add="op"/>
    <char text="-" add="op"/>
    <sequence add="op" addtext="or"><char text="|"/><char text="|" skip="0"/></sequence>
    <char text="^" add="op" addtext="xor"/>
  </switch>
</addop>

<mulop>
  <switch>
    <char text="*" add="op"/>
    <char text="/" add="op"/>
    <keyword text="div" add="op" addtext="div"/>
    <char text="%" add="op" addtext="mod"/>
    <sequence add="op" addtext="and"><char text="&#38;"/><char text="&#38;" skip="0"/></sequence>
    <sequence add="op" addtext="shl"><char text="&#60;"/><char text="&#60;" skip="0"/></sequence>
    <sequence add="op" addtext="shr"><char text="&#62;"/><char text="&#62;" skip="0"/></sequence>
  </switch>
</mulop>

<designator node="dsgn">
  <optional><char text="&#38;" add="addr"/></optional>
  <ident add="node"/>
  <optionalloop>
    <switch>
      <sequence><char text="."/><keyword add="node"/></sequence>
      <sequence>
        <char text="[" add="node"/><exprlist/><char text="]" err="err8"/>
        <optionalloop><char text="["/><exprlist/><char text="]" err="err8"/></optionalloop>
      </sequence>
      <sequence><char text="("/><arguments/></sequence>
    </switch>
  </optionalloop>
</designator>

<arguments>
  <switch>
    <char text=")"/>
    <sequence><exprlist/><char text=")" err="err7"/></sequence>
  </switch>
</arguments>

<exprlist>
  <loop text=","><expression err="err2"/></loop>
</exprlist>

<empty/>
</language>
)XML";

} // namespace

// Makes the C-like language known to the engine. Nothing in this part runs by itself at start-up,
// so the function has to be called before a script in this language is compiled. A program is any
// number of directives, functions and variable declarations followed by one braced block, which is
// required even if empty. The grammar lists functiondecl ahead of vardecl because both begin with
// two identifiers: "int f(" and "int f;" differ only at the last character, and vardecl reports a
// missing semicolon when it meets the parenthesis.
void ovRegisterCppLanguage()
{
    // The class and its grammar are registered in the same call, so code that has called this
    // function can count on both. The expression rules that go with it nest as relation, sum,
    // product and factor, with shifts and && at the product level and || at the sum level. Thus "1
    // << 2 + 1" is grouped as (1 << 2) + 1, unlike in C, and a comparison joined by && needs its
    // own parentheses.
    vdRegisterClass<TovCPP>();
    // The name repeats the text attribute of the grammar's language element; keep the two alike.
    // The grammar turns C spelling into operator texts that are not tied to C: == becomes =, !=
    // becomes <>, && becomes and, || becomes or, % becomes mod and ! becomes not. Compound forms
    // become a modificator: "x += 2" is an assignstmt with modificator + and the expression 2,
    // while "i++" is a callstmt with modificator + and no expression. A do loop becomes a
    // repeatstmt whose inverse mark is "while". Code that consumes these nodes depends on such
    // texts, so change them on both sides.
    ovAddLanguage(QStringLiteral("D++Edirud"), QString::fromUtf8(kCppGrammar));
}
