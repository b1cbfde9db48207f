/*
 * Script grammar.
 *
 * An LALR(1) grammar over the scanner's tokens (cmdScan.cc). Each top-level
 * item is linked into statementList as soon as it is reduced, so a parse that
 * stops at a syntax error keeps everything before it. There is no error
 * recovery: the first token no rule accepts ends the parse through CMDerror.
 * The one conflict, the dangling else, resolves by shifting, which binds an
 * else to the nearest if.
 */

%code top {
/* The tables' own parse function; CMDparse below wraps it so that a stack
   overflow reports as an ordinary syntax error. */
#define CMDparse CMDparseTables
}

%code requires {
#include "console/ast.h"
}

%{
#include "platform/platform.h"
#include "console/cmdScan.h"
#include "console/compiler.h"
#include "core/stringTable.h"

/* The parser stack holds 350 states and never grows; deeper nesting is a
   syntax error, never a crash. */
#define YYINITDEPTH 350
#define YYMAXDEPTH 350
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC(size) dMalloc(size)
#define YYFREE(ptr) dFree(ptr)

/* Tail of statementList, so appending a top-level item is not a walk. */
static StmtNode *sgStatementTail = NULL;

static void appendTopLevel(StmtNode *item)
{
   if (!item)
      return;
   if (!statementList)
   {
      statementList = item;
      sgStatementTail = item;
   }
   else
   {
      if (!sgStatementTail)
         sgStatementTail = statementList;
      sgStatementTail->append(item);
   }
   while (sgStatementTail->next)
      sgStatementTail = sgStatementTail->next;
}

static StmtNode *appendStmt(StmtNode *list, StmtNode *item)
{
   if (!list)
      return item;
   list->append(item);
   return list;
}

static AssignDecl makeAssign(S32 token, ExprNode *expr)
{
   AssignDecl d;
   d.token = token;
   d.expr = expr;
   d.integer = false;
   return d;
}
%}

%define api.prefix {CMD}
%define api.token.prefix {TOK_}
%expect 1

%union {
   char             c;
   int              i;
   const char      *s;
   char            *str;
   double           f;
   StmtNode        *stmt;
   ExprNode        *expr;
   SlotAssignNode  *slist;
   VarNode         *var;
   SlotDecl         slot;
   ObjectBlockDecl  odcl;
   ObjectDeclNode  *od;
   AssignDecl       asn;
   IfStmtNode      *ifnode;
}

%token <i> rwFUNCTION rwPACKAGE rwDATABLOCK rwNEW rwIF rwELSE rwWHILE rwFOR
%token <i> rwBREAK rwCONTINUE rwRETURN rwSWITCH rwSWITCHSTR rwCASE rwDEFAULT rwOR
%token <i> INTCONST
%token <f> FLTCONST
%token <str> STRATOM TAGATOM
%token <s> IDENT VAR
%token ILLEGAL_TOKEN
%token <c> opCAT
%token <i> opEQ opNE opGE opLE opAND opOR opCOLONCOLON opMINUSMINUS opPLUSPLUS
%token <i> opSTREQ opSTRNE opSHL opSHR opPLASN opMIASN opMLASN opDVASN opMODASN
%token <i> opANDASN opXORASN opORASN opSLASN opSRASN

%type <stmt>   decl stmt stmt_block statement_list fn_decl_stmt fn_decl_list package_decl
%type <stmt>   if_stmt while_stmt for_stmt switch_stmt expression_stmt
%type <ifnode> case_block
%type <expr>   expr stmt_expr funcall_expr aidx_expr expr_list expr_list_decl case_expr
%type <expr>   class_name_expr object_name object_args
%type <od>     object_decl object_decl_list datablock_decl
%type <odcl>   object_declare_block
%type <slist>  slot_assign slot_assign_list
%type <slot>   slot_acc
%type <var>    var_list var_list_decl
%type <s>      parent_block
%type <asn>    assign_op_struct

%right '=' opPLASN opMIASN opMLASN opDVASN opMODASN opANDASN opXORASN opORASN opSLASN opSRASN
%left '?' ':'
%left opOR
%left opAND
%left '|'
%left '^'
%left '&'
%left opEQ opNE
%left '<' opLE '>' opGE
%left opCAT opSTREQ opSTRNE
%left opSHL opSHR
%left '+' '-'
%left '*' '/' '%'
%right '!' '~' opPLUSPLUS opMINUSMINUS UNARY
%left '.'

%%

start
   : decl_list
   ;

decl_list
   : /* empty */
   | decl_list decl                      { appendTopLevel($2); }
   ;

decl
   : stmt                                { $$ = $1; }
   | fn_decl_stmt                        { $$ = $1; }
   | package_decl                        { $$ = $1; }
   ;

package_decl
   : rwPACKAGE IDENT '{' fn_decl_list '}' ';'
      { $$ = $4; for (StmtNode *walk = $4; walk; walk = walk->next) walk->setPackage($2); }
   ;

fn_decl_list
   : fn_decl_stmt                        { $$ = $1; }
   | fn_decl_list fn_decl_stmt           { $$ = appendStmt($1, $2); }
   ;

statement_list
   : /* empty */                         { $$ = NULL; }
   | statement_list stmt                 { $$ = appendStmt($1, $2); }
   ;

stmt
   : if_stmt
   | while_stmt
   | for_stmt
   | datablock_decl                      { $$ = $1; }
   | switch_stmt
   | rwBREAK ';'                         { $$ = BreakStmtNode::alloc(); }
   | rwCONTINUE ';'                      { $$ = ContinueStmtNode::alloc(); }
   | rwRETURN ';'                        { $$ = ReturnStmtNode::alloc(NULL); }
   | rwRETURN expr ';'                   { $$ = ReturnStmtNode::alloc($2); }
   | expression_stmt ';'                 { $$ = $1; }
   ;

fn_decl_stmt
   : rwFUNCTION IDENT '(' var_list_decl ')' '{' statement_list '}'
      { $$ = FunctionDeclStmtNode::alloc($2, NULL, $4, $7); }
   | rwFUNCTION IDENT opCOLONCOLON IDENT '(' var_list_decl ')' '{' statement_list '}'
      { $$ = FunctionDeclStmtNode::alloc($4, $2, $6, $9); }
   ;

var_list_decl
   : /* empty */                         { $$ = NULL; }
   | var_list                            { $$ = $1; }
   ;

var_list
   : VAR                                 { $$ = VarNode::alloc($1, NULL); }
   | var_list ',' VAR                    { $$ = $1; $1->append(VarNode::alloc($3, NULL)); }
   ;

datablock_decl
   : rwDATABLOCK IDENT '(' IDENT ')' parent_block '{' slot_assign_list '}' ';'
      { $$ = ObjectDeclNode::alloc(ConstantNode::alloc($2), ConstantNode::alloc($4), NULL, $6, $8, NULL, true); }
   ;

parent_block
   : /* empty */                         { $$ = StringTable->insert("", false); }
   | ':' IDENT                           { $$ = $2; }
   ;

object_decl
   : rwNEW class_name_expr '(' object_name object_args ')' '{' object_declare_block '}'
      { $$ = ObjectDeclNode::alloc($2, $4, $5, StringTable->insert("", false), $8.slots, $8.decls, false); }
   | rwNEW class_name_expr '(' object_name object_args ')'
      { $$ = ObjectDeclNode::alloc($2, $4, $5, StringTable->insert("", false), NULL, NULL, false); }
   ;

class_name_expr
   : IDENT                               { $$ = ConstantNode::alloc($1); }
   | '(' expr ')'                        { $$ = $2; }
   ;

object_name
   : /* empty */                         { $$ = StrConstNode::alloc((char *) "", false); }
   | expr                                { $$ = $1; }
   ;

object_args
   : /* empty */                         { $$ = NULL; }
   | ',' expr_list                       { $$ = $2; }
   ;

object_declare_block
   : /* empty */                         { $$.slots = NULL; $$.decls = NULL; }
   | slot_assign_list                    { $$.slots = $1; $$.decls = NULL; }
   | object_decl_list                    { $$.slots = NULL; $$.decls = $1; }
   | slot_assign_list object_decl_list   { $$.slots = $1; $$.decls = $2; }
   ;

object_decl_list
   : object_decl ';'                     { $$ = $1; }
   | object_decl_list object_decl ';'    { $1->append($2); $$ = $1; }
   ;

stmt_block
   : '{' statement_list '}'              { $$ = $2; }
   | stmt                                { $$ = $1; }
   ;

switch_stmt
   : rwSWITCH '(' expr ')' '{' case_block '}'
      { $6->propagateSwitchExpr($3, false); $$ = $6; }
   | rwSWITCHSTR '(' expr ')' '{' case_block '}'
      { $6->propagateSwitchExpr($3, true); $$ = $6; }
   ;

case_block
   : rwCASE case_expr ':' statement_list
      { $$ = IfStmtNode::alloc($1, $2, $4, NULL, false); }
   | rwCASE case_expr ':' statement_list rwDEFAULT ':' statement_list
      { $$ = IfStmtNode::alloc($1, $2, $4, $7, false); }
   | rwCASE case_expr ':' statement_list case_block
      { $$ = IfStmtNode::alloc($1, $2, $4, $5, true); }
   ;

case_expr
   : expr                                { $$ = $1; }
   | case_expr rwOR expr                 { $1->append($3); $$ = $1; }
   ;

if_stmt
   : rwIF '(' expr ')' stmt_block
      { $$ = IfStmtNode::alloc($1, $3, $5, NULL, false); }
   | rwIF '(' expr ')' stmt_block rwELSE stmt_block
      { $$ = IfStmtNode::alloc($1, $3, $5, $7, false); }
   ;

while_stmt
   : rwWHILE '(' expr ')' stmt_block
      { $$ = LoopStmtNode::alloc($1, NULL, $3, NULL, $5, false); }
   ;

for_stmt
   : rwFOR '(' expr ';' expr ';' expr ')' stmt_block
      { $$ = LoopStmtNode::alloc($1, $3, $5, $7, $9, false); }
   ;

expression_stmt
   : stmt_expr                           { $$ = $1; }
   ;

expr
   : stmt_expr                           { $$ = $1; }
   | '(' expr ')'                        { $$ = $2; }
   | expr '^' expr                       { $$ = IntBinaryExprNode::alloc('^', $1, $3); }
   | expr '%' expr                       { $$ = IntBinaryExprNode::alloc('%', $1, $3); }
   | expr '&' expr                       { $$ = IntBinaryExprNode::alloc('&', $1, $3); }
   | expr '|' expr                       { $$ = IntBinaryExprNode::alloc('|', $1, $3); }
   | expr '+' expr                       { $$ = FloatBinaryExprNode::alloc('+', $1, $3); }
   | expr '-' expr                       { $$ = FloatBinaryExprNode::alloc('-', $1, $3); }
   | expr '*' expr                       { $$ = FloatBinaryExprNode::alloc('*', $1, $3); }
   | expr '/' expr                       { $$ = FloatBinaryExprNode::alloc('/', $1, $3); }
   | '-' expr %prec UNARY                { $$ = FloatUnaryExprNode::alloc('-', $2); }
   | '*' expr %prec UNARY                { $$ = TTagDerefNode::alloc($2); }
   | expr '?' expr ':' expr              { $$ = ConditionalExprNode::alloc($1, $3, $5); }
   | expr '<' expr                       { $$ = IntBinaryExprNode::alloc('<', $1, $3); }
   | expr '>' expr                       { $$ = IntBinaryExprNode::alloc('>', $1, $3); }
   | expr opGE expr                      { $$ = IntBinaryExprNode::alloc(TOK_opGE, $1, $3); }
   | expr opLE expr                      { $$ = IntBinaryExprNode::alloc(TOK_opLE, $1, $3); }
   | expr opEQ expr                      { $$ = IntBinaryExprNode::alloc(TOK_opEQ, $1, $3); }
   | expr opNE expr                      { $$ = IntBinaryExprNode::alloc(TOK_opNE, $1, $3); }
   | expr opOR expr                      { $$ = IntBinaryExprNode::alloc(TOK_opOR, $1, $3); }
   | expr opSHL expr                     { $$ = IntBinaryExprNode::alloc(TOK_opSHL, $1, $3); }
   | expr opSHR expr                     { $$ = IntBinaryExprNode::alloc(TOK_opSHR, $1, $3); }
   | expr opAND expr                     { $$ = IntBinaryExprNode::alloc(TOK_opAND, $1, $3); }
   | expr opSTREQ expr                   { $$ = StreqExprNode::alloc($1, $3, true); }
   | expr opSTRNE expr                   { $$ = StreqExprNode::alloc($1, $3, false); }
   | expr opCAT expr                     { $$ = StrcatExprNode::alloc($1, $3, $2); }
   | '!' expr                            { $$ = IntUnaryExprNode::alloc('!', $2); }
   | '~' expr                            { $$ = IntUnaryExprNode::alloc('~', $2); }
   | TAGATOM                             { $$ = StrConstNode::alloc($1, true); }
   | FLTCONST                            { $$ = FloatNode::alloc($1); }
   | INTCONST                            { $$ = IntNode::alloc($1); }
   | rwBREAK                             { $$ = ConstantNode::alloc(StringTable->insert("break", false)); }
   | slot_acc                            { $$ = SlotAccessNode::alloc($1.object, $1.array, $1.slotName); }
   | IDENT                               { $$ = ConstantNode::alloc($1); }
   | STRATOM                             { $$ = StrConstNode::alloc($1, false); }
   | VAR                                 { $$ = VarNode::alloc($1, NULL); }
   | VAR '[' aidx_expr ']'               { $$ = VarNode::alloc($1, $3); }
   ;

slot_acc
   : expr '.' IDENT                      { $$.object = $1; $$.slotName = $3; $$.array = NULL; }
   | expr '.' IDENT '[' aidx_expr ']'    { $$.object = $1; $$.slotName = $3; $$.array = $5; }
   ;

assign_op_struct
   : opPLUSPLUS                          { $$ = makeAssign('+', FloatNode::alloc(1)); }
   | opMINUSMINUS                        { $$ = makeAssign('-', FloatNode::alloc(1)); }
   | opPLASN expr                        { $$ = makeAssign('+', $2); }
   | opMIASN expr                        { $$ = makeAssign('-', $2); }
   | opMLASN expr                        { $$ = makeAssign('*', $2); }
   | opDVASN expr                        { $$ = makeAssign('/', $2); }
   | opMODASN expr                       { $$ = makeAssign('%', $2); }
   | opANDASN expr                       { $$ = makeAssign('&', $2); }
   | opXORASN expr                       { $$ = makeAssign('^', $2); }
   | opORASN expr                        { $$ = makeAssign('|', $2); }
   | opSLASN expr                        { $$ = makeAssign(TOK_opSHL, $2); }
   | opSRASN expr                        { $$ = makeAssign(TOK_opSHR, $2); }
   ;

stmt_expr
   : funcall_expr                        { $$ = $1; }
   | object_decl                         { $$ = $1; }
   | VAR '[' aidx_expr ']' '=' expr      { $$ = AssignExprNode::alloc($1, $3, $6); }
   | VAR '=' expr                        { $$ = AssignExprNode::alloc($1, NULL, $3); }
   | VAR assign_op_struct                { $$ = AssignOpExprNode::alloc($1, NULL, $2.expr, $2.token); }
   | VAR '[' aidx_expr ']' assign_op_struct
      { $$ = AssignOpExprNode::alloc($1, $3, $5.expr, $5.token); }
   | slot_acc assign_op_struct
      { $$ = SlotAssignOpNode::alloc($1.object, $1.slotName, $1.array, $2.token, $2.expr); }
   | slot_acc '=' expr
      { $$ = SlotAssignNode::alloc($1.object, $1.array, $1.slotName, $3); }
   | slot_acc '=' '{' expr_list '}'
      { $$ = SlotAssignNode::alloc($1.object, $1.array, $1.slotName, $4); }
   ;

funcall_expr
   : IDENT '(' expr_list_decl ')'
      { $$ = FuncCallExprNode::alloc($1, NULL, $3, false); }
   | IDENT opCOLONCOLON IDENT '(' expr_list_decl ')'
      { $$ = FuncCallExprNode::alloc($3, $1, $5, false); }
   | expr '.' IDENT '(' expr_list_decl ')'
      { $1->append($5); $$ = FuncCallExprNode::alloc($3, NULL, $1, true); }
   ;

expr_list_decl
   : /* empty */                         { $$ = NULL; }
   | expr_list                           { $$ = $1; }
   ;

expr_list
   : expr                                { $$ = $1; }
   | expr_list ',' expr                  { $1->append($3); $$ = $1; }
   ;

slot_assign_list
   : slot_assign                         { $$ = $1; }
   | slot_assign_list slot_assign        { $1->append($2); $$ = $1; }
   ;

slot_assign
   : IDENT '=' expr ';'
      { $$ = SlotAssignNode::alloc(NULL, NULL, $1, $3); }
   | rwDATABLOCK '=' expr ';'
      { $$ = SlotAssignNode::alloc(NULL, NULL, StringTable->insert("datablock", false), $3); }
   | IDENT '[' aidx_expr ']' '=' expr ';'
      { $$ = SlotAssignNode::alloc(NULL, $3, $1, $6); }
   ;

aidx_expr
   : expr                                { $$ = $1; }
   | aidx_expr ',' expr                  { $$ = CommaCatExprNode::alloc($1, $3); }
   ;

%%

#undef CMDparse

/* Parses the buffer given to SetScanBuffer; 0 on success, 1 on any failure,
   a parser stack overflow included. */
int CMDparse()
{
   sgStatementTail = NULL;
   return CMDparseTables() == 0 ? 0 : 1;
}
