/*
 * Turns the text of a condition into a tree of nodes and evaluates that tree against a wrapper's
 * record. The text is first cut into tokens; a recursive descent parser then builds the tree with
 * one method per level of precedence, OR binding loosest, then AND, then NOT, then comparisons and
 * parentheses. Both stages report a bad text by throwing ParseError, which predicateWithFormat()
 * turns into an empty root and a reason. A finished tree is const and shared, so copies of a
 * predicate refer to the same nodes.
 */
#include "SmartFitPredicate.h"

#include "StringNumberValues.h"

#include <QList>

#include <optional>
#include <stdexcept>

// kind decides which other fields count: constant for Constant; op, left and right for Compare; a
// alone for Not; a and b for And and Or.
struct SmartFitPredicate::Node {
  enum class Kind { Constant, Compare, Not, And, Or };
  enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
  struct Operand {
    QString key;  // empty: a number
    double number = 0;
  };
  Kind kind = Kind::Constant;
  bool constant = false;
  Op op = Op::Equal;
  Operand left, right;
  std::shared_ptr<const Node> a, b;
};

namespace {

using Node = SmartFitPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

struct Token {
  enum class Type { Word, Number, Symbol, End };
  Type type = Type::End;
  QString text;
  double number = 0;
};

// Caught only in predicateWithFormat(), so nothing that runs during evaluation may throw it.
class ParseError : public std::runtime_error {
 public:
  explicit ParseError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QList<Token> tokenize(const QString& text) {
  QList<Token> tokens;
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (isWordStart(c)) {
      const qsizetype start = i;
      while (i < text.size() && isWordPart(text.at(i))) ++i;
      tokens.append({Token::Type::Word, text.mid(start, i - start), 0});
      continue;
    }
    // A point starts a number only when a digit follows, so ".5" is read and a lone "." is refused
    // as an unexpected character. Signs are not part of the number here; they become symbols that
    // parseOperand() applies.
    if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < text.size() && isDigit(text.at(i + 1)))) {
      const qsizetype start = i;
      while (i < text.size() && isDigit(text.at(i))) ++i;
      if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text.at(i))) ++i;
      }
      if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-'))) ++j;
        // The exponent is taken only when a digit follows: "1e3" is one number, while "1e" stops
        // before the letter and is refused by the check below.
        if (j < text.size() && isDigit(text.at(j))) {
          i = j;
          while (i < text.size() && isDigit(text.at(i))) ++i;
        }
      }
      const QString number = text.mid(start, i - start);
      // A word must not touch the digits before it: "30AND" is an error, "30 AND" is not.
      if (i < text.size() && isWordStart(text.at(i)))
        throw ParseError(QStringLiteral("bad number near \"%1\"").arg(text.mid(start)));
      tokens.append({Token::Type::Number, number, stringDoubleValue(number)});
      continue;
    }
    // The first match wins, so the two-character symbols must stand before the one-character ones;
    // with "<" first, "<=" would come out as "<" and "=".
    static const char* const kSymbols[] = {"<=", "=<", ">=", "=>", "==", "!=", "<>", "&&", "||",
                                           "<",  ">",  "=",  "!",  "(",  ")",  "-",  "+"};
    bool matched = false;
    for (const char* symbol : kSymbols) {
      const QLatin1String s(symbol);
      if (text.mid(i, s.size()) == s) {
        tokens.append({Token::Type::Symbol, QString(s), 0});
        i += s.size();
        matched = true;
        break;
      }
    }
    if (!matched) throw ParseError(QStringLiteral("unexpected character '%1'").arg(c));
  }
  // The End token closes every list, so peek() has a token to return even for a text without any
  // other.
  tokens.append({Token::Type::End, QString(), 0});
  return tokens;
}

class Parser {
 public:
  explicit Parser(QList<Token> tokens) : tokens_(std::move(tokens)) {}

  NodePtr parse() {
    NodePtr root = parseOr();
    // Anything left after a whole condition is an error. This also refuses chained comparisons: in
    // "24 <= framerate <= 60" the second "<=" is left over.
    if (peek().type != Token::Type::End)
      throw ParseError(QStringLiteral("unexpected \"%1\"").arg(peek().text));
    return root;
  }

 private:
  const Token& peek() const { return tokens_.at(pos_); }
  // Stays on the last token, End, however often it is called, so pos_ never leaves the list.
  Token next() { return tokens_.at(pos_ < tokens_.size() - 1 ? pos_++ : pos_); }

  bool isWord(const Token& t, const char* word) const {
    return t.type == Token::Type::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool isSymbol(const Token& t, const char* symbol) const {
    return t.type == Token::Type::Symbol && t.text == QLatin1String(symbol);
  }

  NodePtr binary(Node::Kind kind, NodePtr a, NodePtr b) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }

  // Chains group to the left, and since each operand comes from parseAnd(), "a OR b AND c" means a
  // OR (b AND c).
  NodePtr parseOr() {
    NodePtr left = parseAnd();
    while (isWord(peek(), "OR") || isSymbol(peek(), "||")) {
      next();
      left = binary(Node::Kind::Or, left, parseAnd());
    }
    return left;
  }

  NodePtr parseAnd() {
    NodePtr left = parseNot();
    while (isWord(peek(), "AND") || isSymbol(peek(), "&&")) {
      next();
      left = binary(Node::Kind::And, left, parseNot());
    }
    return left;
  }

  // Nesting is limited so that no text can exhaust the stack.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > 64) throw ParseError(QStringLiteral("nested too deeply"));
    }
    ~Depth() { --d_; }
    int& d_;
  };

  // Both a NOT and a parenthesis come back through this method, so counting here bounds both kinds
  // of nesting. A bare comparison uses one level, hence 63 parentheses around it pass and 64 are
  // refused.
  NodePtr parseNot() {
    Depth depth(depth_);
    if (isWord(peek(), "NOT") || isSymbol(peek(), "!")) {
      next();
      // NOT takes only the next comparison or parenthesis: "NOT width > 5 AND height > 5" negates
      // the width test alone.
      return binary(Node::Kind::Not, parseNot(), nullptr);
    }
    return parsePrimary();
  }

  NodePtr parsePrimary() {
    if (isSymbol(peek(), "(")) {
      next();
      NodePtr inner = parseOr();
      if (!isSymbol(peek(), ")")) throw ParseError(QStringLiteral("missing \")\""));
      next();
      return inner;
    }
    // Tested before the operands are read, as these words would otherwise be looked up as keys and
    // refused.
    if (isWord(peek(), "TRUEPREDICATE") || isWord(peek(), "FALSEPREDICATE")) {
      auto n = std::make_shared<Node>();
      n->kind = Node::Kind::Constant;
      n->constant = isWord(next(), "TRUEPREDICATE");
      return n;
    }
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Compare;
    // Each call consumes tokens, so the three must run in the order of the text.
    n->left = parseOperand();
    n->op = parseOperator();
    n->right = parseOperand();
    return n;
  }

  Node::Operand parseOperand() {
    Token t = next();
    double sign = 1;
    if (isSymbol(t, "-") || isSymbol(t, "+")) {
      sign = isSymbol(t, "-") ? -1 : 1;
      t = next();
      // A sign applies to a number only; "-width" and "--5" are refused.
      if (t.type != Token::Type::Number) throw ParseError(QStringLiteral("a sign needs a number"));
    }
    Node::Operand operand;
    if (t.type == Token::Type::Number) {
      operand.number = sign * t.number;
      return operand;
    }
    if (t.type == Token::Type::Word) {
      // A default wrapper serves to ask which keys exist, so a misspelt key makes the predicate
      // invalid here instead of silently reading as 0 in operandValue().
      static const EncodeParamWrapper probe;
      if (!probe.valueForKey(t.text))
        throw ParseError(QStringLiteral("unknown key \"%1\"").arg(t.text));
      operand.key = t.text;
      return operand;
    }
    throw ParseError(t.type == Token::Type::End ? QStringLiteral("unexpected end")
                                                : QStringLiteral("unexpected \"%1\"").arg(t.text));
  }

  Node::Op parseOperator() {
    const Token t = next();
    if (t.type == Token::Type::Symbol) {
      const QString& s = t.text;
      if (s == QLatin1String("<")) return Node::Op::Less;
      if (s == QLatin1String("<=") || s == QLatin1String("=<")) return Node::Op::LessEqual;
      if (s == QLatin1String(">")) return Node::Op::Greater;
      if (s == QLatin1String(">=") || s == QLatin1String("=>")) return Node::Op::GreaterEqual;
      if (s == QLatin1String("=") || s == QLatin1String("==")) return Node::Op::Equal;
      if (s == QLatin1String("!=") || s == QLatin1String("<>")) return Node::Op::NotEqual;
    }
    throw ParseError(t.type == Token::Type::End
                         ? QStringLiteral("missing comparison")
                         : QStringLiteral("\"%1\" is no comparison").arg(t.text));
  }

  QList<Token> tokens_;
  qsizetype pos_ = 0;
  int depth_ = 0;
};

double operandValue(const Node::Operand& operand, const EncodeParamWrapper& object) {
  if (operand.key.isEmpty()) return operand.number;
  return object.valueForKey(operand.key).value_or(0.0);
}

// And and Or stop at the side that settles the result. Equal and NotEqual compare doubles exactly,
// without a tolerance, so a fraction such as 23.976 matches only when the wrapper gives the very
// same double.
bool evaluate(const Node& n, const EncodeParamWrapper& object) {
  switch (n.kind) {
    case Node::Kind::Constant:
      return n.constant;
    case Node::Kind::Not:
      return !evaluate(*n.a, object);
    case Node::Kind::And:
      return evaluate(*n.a, object) && evaluate(*n.b, object);
    case Node::Kind::Or:
      return evaluate(*n.a, object) || evaluate(*n.b, object);
    case Node::Kind::Compare: {
      const double l = operandValue(n.left, object);
      const double r = operandValue(n.right, object);
      switch (n.op) {
        case Node::Op::Less: return l < r;
        case Node::Op::LessEqual: return l <= r;
        case Node::Op::Greater: return l > r;
        case Node::Op::GreaterEqual: return l >= r;
        case Node::Op::Equal: return l == r;
        case Node::Op::NotEqual: return l != r;
      }
    }
  }
  return false;
}

}  // namespace

SmartFitPredicate SmartFitPredicate::predicateWithFormat(const QString& format) {
  SmartFitPredicate predicate;
  try {
    // Without this test a blank text would still fail, but with the less helpful reason
    // "unexpected end".
    if (format.trimmed().isEmpty()) throw ParseError(QStringLiteral("empty condition"));
    predicate.root_ = Parser(tokenize(format)).parse();
  } catch (const ParseError& e) {
    predicate.root_.reset();
    predicate.error_ = QString::fromStdString(e.what());
  }
  return predicate;
}

bool SmartFitPredicate::evaluateWithObject(const EncodeParamWrapper& object) const {
  // The test for a root stands outside the tree, so an invalid text answers false even if it began
  // with NOT.
  return root_ && evaluate(*root_, object);
}
