my doc.txt
my other.txt
