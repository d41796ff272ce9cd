// From each page's /StructParents through the parent tree (a number tree, searched by its
// /Limits) to the structure elements of the page's marked content, as mupdf reads the file:
//     mutool run mupdf_structure.js file.pdf [password]
// prints "page index type Pg page depth n [alt text]" for the element at each index of the
// page's array (pages counted from 1, depth the steps of /P up to the root), and fails when an
// element's /K is not its index.
var doc = new PDFDocument(scriptArgs[0]);
if (scriptArgs.length > 1 && !doc.authenticatePassword(scriptArgs[1]))
  throw new Error("the password is not accepted");
var root = doc.getTrailer().get("Root").get("StructTreeRoot");

function lookup(node, key) {
  var nums = node.get("Nums");
  if (nums !== undefined) {
    for (var i = 0; i + 1 < nums.length; i += 2)
      if (nums.get(i).valueOf() == key) return nums.get(i + 1);
    return undefined;
  }
  var kids = node.get("Kids");
  for (var i = 0; i < kids.length; ++i) {
    var limits = kids.get(i).get("Limits");
    if (key >= limits.get(0).valueOf() && key <= limits.get(1).valueOf())
      return lookup(kids.get(i), key);
  }
  return undefined;
}

function isRoot(node) {
  var type = node.get("Type");
  return type !== undefined && type.asName() == "StructTreeRoot";
}

var pageNumbers = {};
for (var p = 0; p < doc.countPages(); ++p) pageNumbers[doc.findPage(p).asIndirect()] = p + 1;
var lines = [];
for (var p = 0; p < doc.countPages(); ++p) {
  var key = doc.findPage(p).get("StructParents").valueOf();
  var elements = lookup(root.get("ParentTree"), key);
  if (elements === undefined) throw new Error("no parent-tree entry " + key);
  for (var i = 0; i < elements.length; ++i) {
    var e = elements.get(i);
    if (e.get("K").valueOf() != i) throw new Error("marked content " + i + " of page " + (p + 1));
    var depth = 0;
    for (var up = e; !isRoot(up) && depth < 100; up = up.get("P")) ++depth;
    var line = (p + 1) + " " + i + " " + e.get("S").asName() + " Pg " +
               pageNumbers[e.get("Pg").asIndirect()] + " depth " + depth;
    if (e.get("Alt") !== undefined) line += " alt " + e.get("Alt").asString();
    lines.push(line);
  }
}
print(lines.join("\n"));
