// Built-in string and list functions, checked as a table: each line prints
// "ok" or what differed.
function t(%label, %got, %want)
{
   if (%got $= %want && strlen(%got) == strlen(%want))
      echo("ok " @ %label);
   else
      echo("FAIL " @ %label @ ": got [" @ expandEscape(%got) @ "] want [" @ expandEscape(%want) @ "]");
}

function strings()
{
   t("strcmp", (strcmp("a", "b") < 0) SPC (strcmp("b", "a") > 0) SPC (strcmp("A", "a") != 0), "1 1 1");
   t("stricmp", stricmp("abc", "ABC"), 0);
   t("strlen", strlen("hello") SPC strlen(""), "5 0");
   t("strstr", strstr("hello", "ll") SPC strstr("hello", "z") SPC strstr("abc", ""), "2 -1 0");
   t("strpos", strpos("abcabc", "c", 3) SPC strpos("abc", "d") SPC strpos("abc", "", 2) SPC strpos("abc", "a", -1) SPC strpos("abc", "c", 9), "5 -1 2 -1 -1");
   t("trim", trim("  x \n") @ "|" @ ltrim("\t y ") @ "|" @ rtrim(" z \n") @ "|" @ trim("x\r"), "x|y | z|x\r");
   t("stripChars", stripChars("a-b_c-d", "-_"), "abcd");
   t("case", strlwr("MiXed") SPC strupr("MiXed"), "mixed MIXED");
   t("strchr", strchr("path/to/file", "/") @ "|" @ strchr("abc", "z"), "/to/file|");
   t("strreplace", strreplace("aaa", "aa", "b") SPC strreplace("a.b.c", ".", "--") SPC strreplace("abc", "", "x"), "ba a--b--c abc");
   t("getSubStr", getSubStr("hello", 1, 3) SPC getSubStr("hello", 3, 10) @ "|" @ getSubStr("hello", 5, 1) @ "|", "ell lo||");
   t("getSubStr negative", getSubStr("hello", -1, 2), "");
   t("files", fileBase("dir/file.cs") SPC fileExt("a.b.c") SPC "[" @ filePath("file.cs") @ "]" SPC filePath("a/b/c.cs") SPC fileBase("noext"), "file .c [] a/b noext");
   t("escapes", expandEscape("a\tb\n\"") SPC collapseEscape("x\\ty"), "a\\tb\\n\\\" x\ty");
   t("tags", getTag("\x01" @ "12 rest") SPC detag("\x01" @ "12 rest") SPC detag("plain") SPC getTag("plain"), "12 rest plain plain");
   t("first rest", firstWord("one two three") @ "|" @ restWords("one two three") @ "|" @ restWords("one"), "one|two three|");
}

function lists()
{
   t("getWord", getWord("a b c", 1) @ "|" @ getWord("a  b", 1) @ "|" @ getWord("a b", 5) @ "|", "b|||");
   t("getWords", getWords("a b c d", 1) @ "|" @ getWords("a b c d", 1, 2) @ "|" @ getWords("a b c d", 2, 1) @ "|", "b c d|b c||");
   t("getWordCount", getWordCount("") SPC getWordCount("a b ") SPC getWordCount("a  b") SPC getWordCount("a\tb\nc"), "0 2 3 3");
   t("setWord", setWord("a b c", 1, "x") @ "|" @ setWord("a", 3, "x") @ "|" @ setWord("", 0, "x"), "a x c|a   x|x");
   t("removeWord", removeWord("a b c", 1) @ "|" @ removeWord("a b c", 0) @ "|" @ removeWord("a b c", 2) @ "|" @ removeWord("a b", 5), "a c|b c|a b |a b");
   t("fields", getField("a b\tc", 0) @ "|" @ getFieldCount("a b\tc") @ "|" @ setField("a\tb", 1, "x y") @ "|" @ removeField("a\tb\tc", 1), "a b|2|a\tx y|a\tc");
   t("records", getRecord("a b\tc\nd", 0) @ "|" @ getRecordCount("a\nb\n") @ "|" @ getRecords("r0\nr1\nr2", 1), "a b\tc|2|r1\nr2");
}

// Indexes that would ask for huge results leave the text unchanged.
function hugeIndexes()
{
   t("setWord -1", setWord("a", -1, "x"), "a");
   t("setWord huge", setWord("a", 2000000000, "x"), "a");
   t("setField -1", setField("a", -1, "x"), "a");
   t("getWord -1", getWord("a b", -1) @ "|" @ removeWord("a b", -1), "|a b");
}

function tokens()
{
   %text = "  one two  three ";
   %seen = "";
   while (%text !$= "")
   {
      %text = nextToken(%text, "word", " ");
      %seen = %seen @ "<" @ %word @ ">";
   }
   t("nextToken", %seen, "<one><two><three>");
}

strings();
lists();
hugeIndexes();
tokens();
nextToken("a b", "topLevel", " ");
echo("joined: " @ "x", "y", 1 + 1);
echo("a", "b", "c");
warn("warned ", 1);
error("failed ", 2);
