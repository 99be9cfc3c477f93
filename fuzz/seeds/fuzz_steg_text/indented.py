"""A small module whose meaning depends on its indentation."""


def fold(values, start=0):
    """Adds the values up, skipping the ones that are not numbers."""
    total = start
    for value in values:
        if isinstance(value, (int, float)):
            total = total + value
        else:
            continue
    return total


class Counter:
    """Counts how often each word of a text is seen."""

    def __init__(self, text):
        self.seen = {}
        for word in text.split():
            if word in self.seen:
                self.seen[word] += 1
            else:
                self.seen[word] = 1

    def most(self, n=3):
        ranked = sorted(self.seen.items(), key=lambda item: item[1], reverse=True)
        return [word for word, count in ranked[:n]]


if __name__ == "__main__":
    counter = Counter("the cat and the dog and the bird")
    print(fold([1, 2, "x", 3.5]), counter.most(2))
